#pragma once

#include <functional>
#include <map>
#include <string>

#include "bridge/service.hpp"

namespace norvek::services {

// One command of a built-in service. It always replies, through the handle.
using Command = std::function<void(shell::AppHandle&, bridge::Invocation&, bridge::ReplyHandle&)>;
using CommandTable = std::map<std::string, Command, std::less<>>;

// A service made of a table of commands; a name the table does not hold is
// left to the bridge, which answers that it was not found.
bridge::Service table_service(std::string name, CommandTable table);

} // namespace norvek::services
