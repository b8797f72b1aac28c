/*
 * Two helpers for the escapes shared by JSON text, script literals and argument errors.
 */
#include "bridge/string_escapes.hpp"

namespace norvek::bridge {

std::string_view short_escape(unsigned char c)
{
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return {};
    }
}

void append_unicode_escape(std::string& out, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[c >> 4];
    out += hex[c & 0xf];
}

} // namespace norvek::bridge
