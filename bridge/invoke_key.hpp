#pragma once

#include <string>
#include <string_view>

namespace norvek::bridge {

// The secret that every page request must carry: 16 bytes from the kernel's
// random source as 20 characters of Z85. Only the page scripts injected into
// top frames know it, so a request that lacks it came from somewhere else (a
// frame of another origin, another program on the machine).
std::string make_invoke_key();

// Compares a request's key with the process's, in time independent of where
// they first differ. A wrong key writes one line to standard error; the keys
// themselves are never written.
bool invoke_key_matches(std::string_view given, std::string_view expected);

} // namespace norvek::bridge
