#pragma once

#include <optional>
#include <string_view>

#include "bridge/protocol.hpp"

namespace norvek::bridge {

// "plugin:<service>|<command>[|ignored]". A name without "|" has an empty
// command name.
struct ServiceCommand {
    std::string_view service;
    std::string_view command;
};

// The service and command of a service command; nothing for an own command.
std::optional<ServiceCommand> split_service_command(std::string_view name);

} // namespace norvek::bridge
