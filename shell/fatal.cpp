#include "shell/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvek::shell {

void fatal(std::string_view report)
{
    std::string line(report);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // No destructors or atexit handlers: the toolkit may be half set up.
    std::_Exit(fatal_exit_status);
}

} // namespace norvek::shell
