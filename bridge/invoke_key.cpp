#include "bridge/invoke_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "bridge/z85.hpp"
#include "shell/fatal.hpp"

namespace norvek::bridge {

std::string make_invoke_key()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Without a secret the bridge could not tell its own pages from
            // anything else; a predictable key would be worse than no start.
            shell::fatal("no random source for the invoke key");
        }
        filled += static_cast<std::size_t>(got);
    }
    return *z85_encode(bytes);
}

bool invoke_key_matches(std::string_view given, std::string_view expected)
{
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    if (difference == 0)
        return true;
    std::fputs("norvek: dropped a page request that carried a wrong invoke key\n", stderr);
    std::fflush(stderr);
    return false;
}

} // namespace norvek::bridge
