#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// One component of a URL pattern (protocol, hostname, pathname, ...) as the
// WHATWG URL Pattern Standard reads it: a list of parts.
enum class PatternPartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PatternModifier { none, optional, zero_or_more, one_or_more };

struct PatternPart {
    PatternPartType type = PatternPartType::fixed_text;
    std::string value; // the text of fixed_text, the expression of regexp
    PatternModifier modifier = PatternModifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;
};

struct PatternOptions {
    char delimiter = 0; // 0: none
    char prefix = 0;    // 0: none
};

inline constexpr PatternOptions default_pattern_options{};
inline constexpr PatternOptions hostname_pattern_options{'.', 0};
inline constexpr PatternOptions pathname_pattern_options{'/', '/'};

// Brings fixed text into the form the component has in a parsed URL.
using PatternEncoder = std::function<std::expected<std::string, std::string>(std::string_view)>;

std::expected<std::vector<PatternPart>, std::string>
parse_pattern_string(std::string_view input, PatternOptions options, const PatternEncoder& encode);

// A component as matched: its parts, compiled once. Only fixed text and the
// two wildcards are supported; a custom regular expression is refused at
// compile time rather than matched approximately.
class ComponentMatcher {
public:
    static std::expected<ComponentMatcher, std::string> compile(std::string_view pattern, PatternOptions options,
                                                                const PatternEncoder& encode);

    // Whether the whole text matches, as the standard's anchored regular
    // expression would.
    bool matches(std::string_view text) const;

    const std::vector<PatternPart>& parts() const { return m_parts; }

private:
    std::vector<PatternPart> m_parts;
    PatternOptions m_options;
};

} // namespace norvek::config
