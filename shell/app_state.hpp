/*
 * The state that every AppHandle and the Application share: the build context, the path resolver,
 * the handlers gathered by the Builder, the web context, and the windows and trays that the
 * running program owns.
 */
#pragma once

#include <memory>
#include <vector>

#include "shell/application.hpp"

namespace norvek::shell {

// Everything the running application holds. Lives until the process ends.
struct AppState {
    explicit AppState(config::AppContext context)
        : context(std::move(context)), paths(this->context.settings.identifier)
    {
    }

    config::AppContext context;
    PathResolver paths;
    std::vector<Plugin> plugins;
    std::vector<WindowEventHandler> window_handlers;
    SetupHook setup;
    std::vector<MenuEventHandler> menu_handlers;
    GObjectPtr<WebKitWebContext> web_context;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<Tray>> trays;
    // This is true only between Application::run starting and an exit being delivered or cleanup
    // starting. request_exit refuses while it is false.
    bool loop_accepts_requests = false;
    int exit_status = 0;
};

} // namespace norvek::shell
