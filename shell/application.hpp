#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_settings.hpp"
#include "shell/menu.hpp"
#include "shell/path_resolver.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace norvek::shell {

class AppHandle;
struct AppState;

using WindowEventHandler = std::function<void(AppHandle&, Window&, WindowEvent&)>;
using SetupHook = std::function<std::expected<void, std::string>(AppHandle&)>;

// An extension of the shell: set up once when the application is built (the
// web context exists, no window does yet), and told of every web view before
// it loads its first page.
struct Plugin {
    std::string name;
    std::function<std::expected<void, std::string>(AppHandle&)> initialise;
    std::function<void(AppHandle&, Window&)> webview_created;
};

// The cloneable handle through which handlers reach the running application.
// It is only used on the user-interface thread.
class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppState> state) : m_state(std::move(state)) {}

    const config::AppContext& context() const;
    const PathResolver& paths() const;
    WebKitWebContext* web_context() const;

    // The window holding the web view with this label, if any.
    Window* find_webview_window(std::string_view webview_label) const;
    Window* find_window(std::string_view label) const;
    // Finds the web view by label and takes its window, accepted only when
    // that window holds this one web view and nothing else.
    Window* find_single_view_window(std::string_view webview_label) const;

    // Queues an exit with this status to the event loop; fails once the loop
    // no longer takes requests.
    std::expected<void, std::string> request_exit(int status);
    // Removes the trays and releases the windows and their pages.
    void cleanup_before_exit();
    [[noreturn]] void exit_process(int status);

    // A menu whose activations reach every registered menu-event handler.
    std::expected<Menu, std::string> create_menu(std::vector<MenuItem> items);
    void add_menu_event_handler(MenuEventHandler handler);
    void add_tray(std::unique_ptr<Tray> tray);

private:
    std::shared_ptr<AppState> m_state;
};

class Application {
public:
    explicit Application(std::shared_ptr<AppState> state) : m_state(std::move(state)) {}
    AppHandle handle() const { return AppHandle(m_state); }
    // Runs the event loop on this thread and ends the process with the status
    // of the exit request.
    [[noreturn]] void run();

private:
    std::shared_ptr<AppState> m_state;
};

class Builder {
public:
    Builder& plugin(Plugin plugin);
    Builder& on_window_event(WindowEventHandler handler);
    // At most one; a later hook replaces an earlier one.
    Builder& setup(SetupHook hook);

    // Initialises the windowing system (fatal when there is no display), the
    // web context and the plugins.
    std::expected<Application, std::string> build(config::AppContext context);

private:
    std::vector<Plugin> m_plugins;
    std::vector<WindowEventHandler> m_window_handlers;
    SetupHook m_setup;
};

} // namespace norvek::shell
