#pragma once

#include <string>
#include <string_view>

#include "bridge/payload.hpp"

namespace norvek::bridge {

// Every text the shell evaluates in a page is put together from pieces made
// here, never by pasting page-controlled text into script. The literals stay
// literals whatever they hold: quotes, backslashes, control characters, the
// line terminators U+2028 and U+2029, and "</script>" are all escaped, and
// malformed UTF-8 becomes U+FFFD.

// A double-quoted script string literal.
std::string js_string_literal(std::string_view text);

// A single-quoted script string literal (the argument of JSON.parse).
std::string js_single_quoted_literal(std::string_view text);

// The JSON text of a value, made safe to stand as a script literal.
std::string js_json_literal(const Json& value);

// A JSON text written by the shell, made safe to stand as a script literal.
std::string js_safe_json_text(std::string_view json_text);

// The JSON text of a value; invalid UTF-8 in its strings becomes U+FFFD
// instead of failing.
std::string json_text(const Json& value);

} // namespace norvek::bridge
