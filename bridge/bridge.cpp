/*
 * Turns the assembled Bridge into a shell plugin. The constructor makes the invoke key, and
 * add_service and set_command_handler fill the shared Routes before start-up. On initialise the
 * plugin adds the application URL, the bridge's own commands and the channel service, prepares the
 * page scripts, registers the two URI schemes and starts every service that has a start hook. Each
 * web view then gets a ViewLink sharing those Routes, the page scripts and a message handler.
 */
#include "bridge/bridge.hpp"

#include <optional>

#include "bridge/channel_service.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/message_transport.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/scheme_transport.hpp"
#include "bridge/test_commands.hpp"
#include "bridge/view_link.hpp"

namespace norvek::bridge {

namespace {

struct BridgeData {
    // Filled while the program assembles the bridge; read-only from the
    // moment the shell initialises it.
    std::shared_ptr<Routes> routes = std::make_shared<Routes>();
    std::optional<PageScripts> page_scripts;
    // Set only at the end of a successful initialise; while it is false, webview_created does
    // nothing, so a failed start leaves views without transports or scripts.
    bool initialised = false;
};

void add_user_script(WebKitUserContentManager* manager, const std::string& source)
{
    // Top frame only: a frame of another origin inside the page must never
    // see the invoke key.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The script was created with one reference held here, which is dropped once the script has
    // been handed to the manager.
    webkit_user_script_unref(script);
}

std::expected<void, std::string> initialise(BridgeData& state, shell::AppHandle& app)
{
    Routes& routes = *state.routes;
    routes.application_url = application_url(app.context().settings);
    routes.own_commands = test_commands();
    // The channel service is appended after the services added during assembly, so on a name clash
    // find_service meets those first.
    routes.services.push_back(channel_service(ChannelStore::process()));

    auto scripts = PageScripts::prepare(routes.invoke_key);
    if (!scripts)
        return std::unexpected(scripts.error());
    state.page_scripts = std::move(*scripts);

    WebKitWebContext* context = app.web_context();
    if (!context)
        return std::unexpected("there is no web context");
    register_ipc_scheme(context);
    register_bench_scheme(context);

    for (Service& service : routes.services) {
        if (!service.initialise)
            continue;
        // The first service that fails to start ends initialisation with its name in the message;
        // the services after it are not started.
        if (auto started = service.initialise(app); !started)
            return std::unexpected("the " + service.name + " service failed to start: " + started.error());
    }
    state.initialised = true;
    return {};
}

void webview_created(BridgeData& state, shell::AppHandle& app, shell::Window& window)
{
    if (!state.initialised || !window.web_view() || !window.user_content())
        return;
    // Every view shares this one Routes object rather than a per-view copy, and that object is
    // read-only from here on.
    std::shared_ptr<const Routes> routes = state.routes;
    ViewLink::attach(window.web_view(),
                     std::make_unique<ViewLink>(routes, app, window.label(), window.webview_label()));

    WebKitUserContentManager* manager = window.user_content();
    add_user_script(manager, state.page_scripts->for_webview(window.label(), window.webview_label()));
    for (const Service& service : routes->services) {
        if (!service.page_script.empty())
            add_user_script(manager, service.page_script);
    }
    connect_message_handler(routes, app, window);
}

} // namespace

// Adds nothing to BridgeData; it gives the header a type to name while BridgeData stays in this
// file's anonymous namespace.
struct Bridge::State : BridgeData {};

Bridge::Bridge() : m_state(std::make_shared<State>())
{
    m_state->routes->invoke_key = make_invoke_key();
}

void Bridge::add_service(Service service)
{
    m_state->routes->services.push_back(std::move(service));
}

void Bridge::set_command_handler(CommandHandler handler)
{
    m_state->routes->app_commands = std::move(handler);
}

const std::string& Bridge::invoke_key() const
{
    return m_state->routes->invoke_key;
}

shell::Plugin Bridge::plugin()
{
    // Both lambdas capture the shared state, so it lives as long as the plugin holds them, even
    // after the Bridge object is destroyed.
    auto state = m_state;
    return shell::Plugin{
        .name = "bridge",
        .initialise = [state](shell::AppHandle& app) { return initialise(*state, app); },
        .webview_created = [state](shell::AppHandle& app,
                                   shell::Window& window) { webview_created(*state, app, window); },
    };
}

} // namespace norvek::bridge
