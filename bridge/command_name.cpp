/*
 * Splits "plugin:<service>|<command>" names; for example, "plugin:channel|fetch|x" gives service
 * "channel" and command "fetch". The returned views point into the given name, which must outlive
 * them.
 */
#include "bridge/command_name.hpp"

namespace norvek::bridge {

std::optional<ServiceCommand> split_service_command(std::string_view name)
{
    if (!name.starts_with(service_prefix))
        return std::nullopt;
    std::string_view rest = name.substr(service_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return ServiceCommand{rest, {}};
    std::string_view command = rest.substr(bar + 1);
    // Anything from a second "|" onwards is dropped.
    command = command.substr(0, command.find('|'));
    return ServiceCommand{rest.substr(0, bar), command};
}

} // namespace norvek::bridge
