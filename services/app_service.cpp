/*
 * Answers the page's questions about the application itself. name, version and identifier come
 * from the settings held in the application context, shell_version comes from
 * NORVEK_PROJECT_VERSION, and bundle_type always answers null. Any other command name falls
 * through to the bridge's not-found answer.
 */
#include "bridge/arguments.hpp"
#include "services/builtin_services.hpp"
#include "services/command_table.hpp"

namespace norvek::services {

bridge::Service app_service()
{
    // None of these commands reads an argument, so none of them ever rejects.
    return table_service(
        "app", {
                   {"name", [](shell::AppHandle& app, bridge::Invocation&,
                               bridge::ReplyHandle& reply) { reply.respond(app.context().settings.product_name); }},
                   {"version", [](shell::AppHandle& app, bridge::Invocation&,
                                  bridge::ReplyHandle& reply) { reply.respond(app.context().settings.version); }},
                   {"identifier", [](shell::AppHandle& app, bridge::Invocation&,
                                     bridge::ReplyHandle& reply) { reply.respond(app.context().settings.identifier); }},
                   {"shell_version", [](shell::AppHandle&, bridge::Invocation&,
                                        bridge::ReplyHandle& reply) { reply.respond(NORVEK_PROJECT_VERSION); }},
                   // The program is not told how it was packaged.
                   {"bundle_type",
                    [](shell::AppHandle&, bridge::Invocation&, bridge::ReplyHandle& reply) { reply.respond(nullptr); }},
               });
}

} // namespace norvek::services
