/*
 * Builder collects plugins, window-event handlers and one setup hook. build moves them into a
 * shared AppState, starts GTK, creates the web context and runs each plugin's initialise in order.
 * Application::run marks the loop as accepting requests and queues a high-priority idle that
 * creates the configured windows and then runs the setup hook. It then runs gtk_main until a
 * queued exit request quits it, tears down the trays and windows, and ends the process with the
 * requested status. AppHandle only wraps the shared state. Callbacks stored in windows and menus
 * hold weak pointers, so they stop acting once the state is gone.
 */
#include "shell/application.hpp"

#include <unistd.h>

#include <cstdio>

#include "shell/app_state.hpp"
#include "shell/fatal.hpp"
#include "shell/pixbuf.hpp"

namespace norvek::shell {

namespace {

// Cookies and the rest of the website data live under the user's XDG data and
// cache directories in a folder named after the identifier, so a login to the
// dashboard survives a restart.
GObjectPtr<WebKitWebContext> make_web_context(const PathResolver& paths)
{
    auto data_dir = paths.app_data_dir();
    auto cache_dir = paths.app_cache_dir();
    // Either lookup fails only when no home directory is found. The session then uses an ephemeral
    // manager, and nothing reaches the disk.
    if (!data_dir || !cache_dir) {
        // Without a home there is nowhere to keep data: the session stays in memory.
        auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
        return GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    }
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir->c_str(), "base-cache-directory", cache_dir->c_str(), nullptr));
    // For example, with HOME=/home/u and XDG_DATA_HOME unset, the file is
    // /home/u/.local/share/<identifier>/cookies.sqlite.
    const std::string cookies = (*data_dir / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Pages of a hostile origin run confined to their own process sandbox.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    return context;
}

std::string display_error_text()
{
    const char* display = std::getenv("DISPLAY");
    // When DISPLAY is unset, the text ends after the colon and space.
    return std::string("cannot open display: ") + (display ? display : "");
}

void create_configured_windows(const std::shared_ptr<AppState>& state)
{
    for (const auto& settings : state->context.settings.windows) {
        // Windows marked not to be created are never built here, so find_window cannot return them
        // later.
        if (!settings.create)
            continue;
        // The window is owned by the state, so a strong capture would keep the state alive through
        // its own member. After the state is gone, events are dropped.
        std::weak_ptr<AppState> weak = state;
        auto window =
            std::make_unique<Window>(settings, state->web_context.get(), [weak](Window& window, WindowEvent& event) {
                auto state = weak.lock();
                if (!state)
                    return;
                AppHandle app(state);
                for (auto& handler : state->window_handlers)
                    handler(app, window, event);
            });
        // The icon is applied only when the context has image bytes; a failure to set it is
        // ignored.
        if (!state->context.default_window_icon.rgba.empty())
            (void)window->set_icon(state->context.default_window_icon);
        AppHandle app(state);
        // Plugins see the window before its first page loads. The window is not yet in
        // state->windows, so lookups by label cannot find it from inside webview_created.
        for (auto& plugin : state->plugins) {
            if (plugin.webview_created)
                plugin.webview_created(app, *window);
        }
        // The page starts loading before the window is shown; a hidden window still loads its
        // page.
        window->load(settings.url);
        if (settings.visible)
            (void)window->show();
        state->windows.push_back(std::move(window));
    }
}

} // namespace

const config::AppContext& AppHandle::context() const
{
    return m_state->context;
}

const PathResolver& AppHandle::paths() const
{
    return m_state->paths;
}

WebKitWebContext* AppHandle::web_context() const
{
    return m_state->web_context.get();
}

Window* AppHandle::find_webview_window(std::string_view webview_label) const
{
    for (auto& window : m_state->windows) {
        // The first window in creation order with the label wins, but only if it actually holds a
        // web view.
        if (window->webview_label() == webview_label && window->web_view())
            return window.get();
    }
    return nullptr;
}

Window* AppHandle::find_single_view_window(std::string_view webview_label) const
{
    Window* window = find_webview_window(webview_label);
    // Returns null both when no such web view exists and when its window holds more than this one
    // view.
    return window && window->is_single_view() ? window : nullptr;
}

Window* AppHandle::find_window(std::string_view label) const
{
    for (auto& window : m_state->windows) {
        // A window whose GTK window is absent is skipped, even when its label matches.
        if (window->label() == label && window->gtk_window())
            return window.get();
    }
    return nullptr;
}

namespace {

struct ExitRequest {
    std::weak_ptr<AppState> state;
    int status;
};

gboolean deliver_exit(gpointer data)
{
    auto* request = static_cast<ExitRequest*>(data);
    // If the state has already been destroyed, the queued request does nothing.
    if (auto state = request->state.lock()) {
        // Nobody vetoes an exit in this program: the loop simply ends.
        state->exit_status = request->status;
        // From here on, request_exit returns its error.
        state->loop_accepts_requests = false;
        gtk_main_quit();
    }
    return G_SOURCE_REMOVE;
}

} // namespace

std::expected<void, std::string> AppHandle::request_exit(int status)
{
    if (!m_state->loop_accepts_requests)
        return std::unexpected("the event loop no longer accepts requests");
    // The request holds only a weak pointer, so a pending exit does not extend the state's life.
    // The destroy notify frees it whether or not the callback ran.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_exit, new ExitRequest{m_state, status},
                    [](gpointer data) { delete static_cast<ExitRequest*>(data); });
    return {};
}

void AppHandle::cleanup_before_exit()
{
    // This is cleared first, so exit requests made while the windows and trays are destroyed are
    // refused.
    m_state->loop_accepts_requests = false;
    m_state->trays.clear();
    m_state->windows.clear();
}

void AppHandle::exit_process(int status)
{
    // _exit skips the C library's buffer flushing, so buffered output is written here or lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // The web engine's processes end with their connection to this one; no
    // static destructor of the toolkit needs to run.
    _exit(status);
}

std::expected<Menu, std::string> AppHandle::create_menu(std::vector<MenuItem> items)
{
    std::weak_ptr<AppState> weak = m_state;
    // The Menu may end up inside a tray that the state owns, so the activation callback captures
    // the state weakly.
    return Menu::create(std::move(items), [weak](const std::string& id) {
        auto state = weak.lock();
        if (!state)
            return;
        AppHandle app(state);
        // Handlers may add handlers; iterate over a copy.
        auto handlers = state->menu_handlers;
        for (auto& handler : handlers)
            handler(app, id);
    });
}

void AppHandle::add_menu_event_handler(MenuEventHandler handler)
{
    m_state->menu_handlers.push_back(std::move(handler));
}

void AppHandle::add_tray(std::unique_ptr<Tray> tray)
{
    m_state->trays.push_back(std::move(tray));
}

Builder& Builder::plugin(Plugin plugin)
{
    m_plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler)
{
    m_window_handlers.push_back(std::move(handler));
    return *this;
}

Builder& Builder::setup(SetupHook hook)
{
    m_setup = std::move(hook);
    return *this;
}

std::expected<Application, std::string> Builder::build(config::AppContext context)
{
    // The Builder's lists are moved out. A second build on the same Builder gets no plugins,
    // handlers or setup hook.
    auto state = std::make_shared<AppState>(std::move(context));
    state->plugins = std::move(m_plugins);
    state->window_handlers = std::move(m_window_handlers);
    state->setup = std::move(m_setup);

    // On failure, fatal writes the report to standard error and ends the process with status 101;
    // build never returns.
    if (!gtk_init_check(nullptr, nullptr))
        fatal("Failed to initialize gtk backend! " + display_error_text());
    g_set_application_name(state->context.settings.product_name.c_str());

    state->web_context = make_web_context(state->paths);
    AppHandle app(state);
    // Plugins are initialised in the order they were added. The first failure stops the loop, so
    // later plugins are never initialised; the error reads, for example, "the X service failed to
    // start: reason".
    for (auto& plugin : state->plugins) {
        if (!plugin.initialise)
            continue;
        if (auto initialised = plugin.initialise(app); !initialised)
            return std::unexpected("the " + plugin.name + " service failed to start: " + initialised.error());
    }
    return Application(state);
}

namespace {

struct ReadyEvent {
    // A strong pointer keeps the state alive until the idle has run and its destroy notify frees
    // this struct.
    std::shared_ptr<AppState> state;
};

gboolean run_ready(gpointer data)
{
    auto state = static_cast<ReadyEvent*>(data)->state;
    // The windows exist before the setup hook runs, so the hook can find them by label.
    create_configured_windows(state);
    if (state->setup) {
        AppHandle app(state);
        if (auto done = state->setup(app); !done)
            fatal("Failed to setup app: error encountered during setup hook: " + done.error());
    }
    return G_SOURCE_REMOVE;
}

} // namespace

void Application::run()
{
    // This is set before the loop starts, so the setup hook and the handlers can already call
    // request_exit.
    m_state->loop_accepts_requests = true;
    // High priority puts window creation and setup ahead of default-priority sources, such as an
    // exit request queued early.
    g_idle_add_full(G_PRIORITY_HIGH, run_ready, new ReadyEvent{m_state},
                    [](gpointer data) { delete static_cast<ReadyEvent*>(data); });
    // Returns only after deliver_exit has called gtk_main_quit.
    gtk_main();
    AppHandle app(m_state);
    app.cleanup_before_exit();
    // Never returns. The status is the one stored by the last delivered exit request, or 0.
    app.exit_process(m_state->exit_status);
}

} // namespace norvek::shell
