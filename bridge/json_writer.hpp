#pragma once

#include <string>
#include <string_view>

#include "bridge/payload.hpp"

namespace norvek::bridge {

// Writes the compact JSON text of a value, the same text as the JSON library's
// own writer gives, at a fraction of its time on long strings (the library
// writes a string byte by byte through a virtual call; this copies runs that
// need no escape in one go). Large replies are mostly long strings. Malformed
// UTF-8 in a string is written as U+FFFD instead of failing.
void write_json(std::string& out, const Json& value);

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 for
// ASCII), or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

} // namespace norvek::bridge
