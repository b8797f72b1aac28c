#pragma once

#include <expected>
#include <functional>
#include <string>

#include "bridge/invocation.hpp"
#include "bridge/reply_handle.hpp"
#include "shell/application.hpp"

namespace norvek::bridge {

// Handles one call. Returns false, without replying, for a name it does not
// know; the bridge then answers "Command <name> not found".
using CommandHandler = std::function<bool(shell::AppHandle& app, Invocation& invocation, ReplyHandle reply)>;

// A built-in service, reached by "plugin:<name>|<command>". The invocation it
// receives carries the command name without the "plugin:<name>|" prefix.
struct Service {
    std::string name;
    CommandHandler handle;
    // Injected into every page with the bridge's own page script; may be empty.
    std::string page_script;
    // Run once when the application is built.
    std::function<std::expected<void, std::string>(shell::AppHandle&)> initialise;
};

} // namespace norvek::bridge
