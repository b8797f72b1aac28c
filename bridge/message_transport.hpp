#pragma once

#include <memory>

#include "bridge/dispatcher.hpp"
#include "shell/application.hpp"

namespace norvek::bridge {

// Registers the "ipc" script-message handler on the window's user content
// manager. Messages name no frame: the handler is reachable from every frame
// of the page, so only the invoke key in an envelope tells the bridge's own
// page half from anything else, and the page URL of a call is the web view's.
void connect_message_handler(std::shared_ptr<const Routes> routes, shell::AppHandle app, shell::Window& window);

} // namespace norvek::bridge
