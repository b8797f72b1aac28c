/*
 * Copies the text and lowers A-Z in place, byte by byte, leaving every other byte unchanged.
 */
#include "config/ascii_case.hpp"

namespace norvek::config {

std::string ascii_lowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace norvek::config
