#include "app/run.hpp"

#include "app/context_thread.hpp"
#include "app/main_window.hpp"
#include "app/tray_setup.hpp"
#include "shell/application.hpp"
#include "shell/fatal.hpp"

namespace norvek::app {

void run()
{
    shell::Builder builder;
    builder.on_window_event(handle_window_event);
    builder.setup(setup_shell);

    config::AppContext context = build_context_on_thread();

    auto application = builder.build(std::move(context));
    if (!application)
        shell::fatal("error while running the application: " + application.error());
    application->run();
}

} // namespace norvek::app
