#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// A shell-style glob over window and web-view labels, matched against the
// whole label and case-sensitively: '*' is any run of characters, '?' one
// character, "[...]" one character of a class with ranges such as "a-z", and
// "[!...]" one character outside it. A ']' right after "[" or "[!" belongs to
// the class. There is no backslash escape; "[*]" matches a literal '*'.
class LabelGlob {
public:
    static std::expected<LabelGlob, std::string> compile(std::string_view pattern);

    bool matches(std::string_view label) const;

    const std::string& source() const { return m_source; }

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Element {
        enum class Kind { literal, any_one, any_run, class_of } kind;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
    };

    bool element_matches(const Element& element, char32_t c) const;

    std::string m_source;
    std::vector<Element> m_elements;
};

} // namespace norvek::config
