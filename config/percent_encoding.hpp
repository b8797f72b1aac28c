#pragma once

#include <string>
#include <string_view>

namespace norvek::config {

// The code point sets of the WHATWG URL Standard whose members are written as
// %XX when they appear in a URL component.
enum class PercentEncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_percent_encode_set(char32_t code_point, PercentEncodeSet set);

void append_utf8(std::string& out, char32_t code_point);

// Appends the UTF-8 form of the code point, each byte as %XX when the code
// point belongs to the set.
void append_percent_encoded(std::string& out, char32_t code_point, PercentEncodeSet set);

// UTF-8 decoding as browsers do it: every malformed sequence becomes U+FFFD,
// so arbitrary bytes from a page never stop the parser.
std::u32string decode_utf8(std::string_view bytes);

std::string encode_utf8(std::u32string_view code_points);

// Turns every %XX with two hex digits into its byte; any other '%' stays.
std::string percent_decode(std::string_view input);

} // namespace norvek::config
