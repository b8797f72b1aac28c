/*
 * Wraps a name-to-command map as a bridge service whose handler owns the map, which is moved into
 * it.
 */
#include "services/command_table.hpp"

namespace norvek::services {

bridge::Service table_service(std::string name, CommandTable table)
{
    bridge::Service service;
    service.name = std::move(name);
    service.handle = [table = std::move(table)](shell::AppHandle& app, bridge::Invocation& invocation,
                                                bridge::ReplyHandle reply) {
        auto found = table.find(invocation.command);
        // Returning false lets the bridge answer "not found"; true means a command took the reply.
        if (found == table.end())
            return false;
        found->second(app, invocation, reply);
        return true;
    };
    return service;
}

} // namespace norvek::services
