#pragma once

#include <string_view>

namespace norvek::shell {

// Writes one start-up failure report to standard error and ends the process
// with status 101. Used only before the event loop runs a program handler.
[[noreturn]] void fatal(std::string_view report);

inline constexpr int fatal_exit_status = 101;

} // namespace norvek::shell
