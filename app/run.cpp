/*
 * Connects the bridge (notification service, built-in services, page command handler), the
 * window-event hook and the start-up hook to a shell builder. It then builds the application
 * context on its own thread and hands it to the builder. A build failure goes to shell::fatal;
 * otherwise the application's event loop runs.
 */
#include "app/run.hpp"

#include "app/context_thread.hpp"
#include "app/main_window.hpp"
#include "app/tray_setup.hpp"
#include "bridge/bridge.hpp"
#include "bridge/notification_service.hpp"
#include "prefs/page_commands.hpp"
#include "services/builtin_services.hpp"
#include "shell/application.hpp"
#include "shell/fatal.hpp"

namespace norvek::app {

void run()
{
    shell::Builder builder;
    bridge::Bridge bridge;
    bridge.add_service(bridge::notification_service());
    for (auto& service : services::builtin_services())
        bridge.add_service(std::move(service));
    bridge.set_command_handler(prefs::handle_page_command);
    builder.plugin(bridge.plugin());
    builder.on_window_event(handle_window_event);
    builder.setup(setup_shell);

    config::AppContext context = build_context_on_thread();

    auto application = builder.build(std::move(context));
    if (!application)
        shell::fatal("error while running the application: " + application.error());
    application->run();
}

} // namespace norvek::app
