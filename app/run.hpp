#pragma once

namespace norvek::app {

// Assembles the application and runs its event loop. Never returns: the
// process ends with 0 after "Quit" and with 101 after a failed start.
[[noreturn]] void run();

} // namespace norvek::app
