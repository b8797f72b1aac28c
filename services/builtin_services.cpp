#include "services/builtin_services.hpp"

#include "services/command_table.hpp"

namespace norvek::services {

std::vector<bridge::Service> builtin_services()
{
    std::vector<bridge::Service> services;
    services.push_back(path_service());
    services.push_back(event_service());
    services.push_back(window_service());
    services.push_back(webview_service());
    services.push_back(app_service());
    services.push_back(resources_service());
    services.push_back(image_service());
    services.push_back(menu_service());
    services.push_back(tray_service());
    return services;
}

// These services offer the page nothing yet in this program; every command a
// page may call on them answers that it was not found.
bridge::Service event_service()
{
    return table_service("event", {});
}

bridge::Service resources_service()
{
    return table_service("resources", {});
}

bridge::Service image_service()
{
    return table_service("image", {});
}

bridge::Service menu_service()
{
    return table_service("menu", {});
}

bridge::Service tray_service()
{
    return table_service("tray", {});
}

} // namespace norvek::services
