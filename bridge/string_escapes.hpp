#pragma once

#include <string>
#include <string_view>

namespace norvek::bridge {

// The escapes that JSON text, script string literals and the quoted texts of
// argument errors all write alike. Each writer adds its own on top (JSON's
// "\b" and "\f", the script's "<\/", the quote it chose).

// The two-character escape of a double quote, backslash, line feed, carriage
// return or tab; empty for every other byte.
std::string_view short_escape(unsigned char c);

// Appends "\u00XX" (lower-case hex) for a byte below 0x80.
void append_unicode_escape(std::string& out, unsigned char c);

} // namespace norvek::bridge
