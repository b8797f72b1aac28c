#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// The tokens of URL pattern text (WHATWG URL Pattern Standard).
enum class PatternTokenType {
    open,           // {
    close,          // }
    regexp,         // (...)
    name,           // :name
    character,      // any other code point
    escaped_char,   // \x
    other_modifier, // ? or +
    asterisk,       // *
    end,
    invalid_char,
};

struct PatternToken {
    PatternTokenType type;
    std::size_t index; // byte offset in the input where the token starts
    std::string value;
};

// Strict tokenizing rejects malformed escapes, names and groups; lenient
// tokenizing, used for constructor strings, turns them into invalid_char
// tokens. Non-ASCII group names are not supported and count as malformed.
enum class TokenizePolicy { strict, lenient };

std::expected<std::vector<PatternToken>, std::string> tokenize_pattern(std::string_view input, TokenizePolicy policy);

} // namespace norvek::config
