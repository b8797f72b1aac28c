#pragma once

#include <vector>

#include "bridge/service.hpp"

namespace norvek::services {

// The shell's built-in services, in the order they are registered: path,
// event, window, webview, app, resources, image, menu, tray. Which page may
// call which of their commands is the access table's decision, made before a
// call reaches them.
std::vector<bridge::Service> builtin_services();

bridge::Service path_service();
bridge::Service event_service();
bridge::Service window_service();
bridge::Service webview_service();
bridge::Service app_service();
bridge::Service resources_service();
bridge::Service image_service();
bridge::Service menu_service();
bridge::Service tray_service();

} // namespace norvek::services
