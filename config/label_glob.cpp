/*
 * Compiles a glob pattern once into a list of elements, then matches whole labels against that
 * list. Both the pattern and each label are decoded from UTF-8 first, so every element stands for
 * one code point, and malformed bytes become U+FFFD on both sides. Matching walks the elements and
 * the label characters together and keeps one return point at the last star seen.
 */
#include "config/label_glob.hpp"

#include "config/percent_encoding.hpp"

namespace norvek::config {

std::expected<LabelGlob, std::string> LabelGlob::compile(std::string_view pattern)
{
    const std::u32string text = decode_utf8(pattern);
    LabelGlob glob;
    glob.m_source = std::string(pattern);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == '*') {
            // Consecutive stars mean the same as one.
            if (glob.m_elements.empty() || glob.m_elements.back().kind != Element::Kind::any_run)
                glob.m_elements.push_back({Element::Kind::any_run});
        } else if (c == '?') {
            glob.m_elements.push_back({Element::Kind::any_one});
        } else if (c == '[') {
            Element element{Element::Kind::class_of};
            std::size_t j = i + 1;
            // A '!' right after '[' negates the class and is not itself a member.
            if (j < text.size() && text[j] == '!') {
                element.negated = true;
                ++j;
            }
            const std::size_t class_start = j;
            bool closed = false;
            while (j < text.size()) {
                // The j > class_start test makes a ']' in first position a member, so "[]a]" is
                // the class of ']' and 'a'.
                if (text[j] == ']' && j > class_start) {
                    closed = true;
                    break;
                }
                // A '-' followed by ']' is not a range, so "[a-]" holds 'a' and '-'.
                if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
                    if (text[j] > text[j + 2])
                        return std::unexpected("label pattern \"" + glob.m_source + "\": reversed range in a class");
                    element.ranges.push_back({text[j], text[j + 2]});
                    j += 3;
                } else {
                    element.ranges.push_back({text[j], text[j]});
                    ++j;
                }
            }
            // Text that ends before a closing ']' rejects the whole pattern, e.g. "[abc".
            if (!closed)
                return std::unexpected("label pattern \"" + glob.m_source + "\": unclosed '['");
            glob.m_elements.push_back(std::move(element));
            // i now sits on the closing ']', which the for loop's ++i steps past.
            i = j;
        } else {
            glob.m_elements.push_back({Element::Kind::literal, c});
        }
    }
    return glob;
}

bool LabelGlob::element_matches(const Element& element, char32_t c) const
{
    switch (element.kind) {
    case Element::Kind::literal:
        return element.literal == c;
    case Element::Kind::any_one:
        return true;
    case Element::Kind::class_of: {
        bool inside = false;
        for (const Range& range : element.ranges)
            inside = inside || (c >= range.first && c <= range.last);
        // Negation flips the result after the ranges are checked, so "[!a-c]" matches 'd' but not
        // 'b'.
        return inside != element.negated;
    }
    // matches() handles stars itself before calling here, so this case only falls through to
    // false.
    case Element::Kind::any_run:
        break;
    }
    return false;
}

bool LabelGlob::matches(std::string_view label_bytes) const
{
    const std::u32string label = decode_utf8(label_bytes);
    // Greedy matching that returns to the last star on a mismatch; with
    // single-character elements between stars this never needs more than
    // that one point of return.
    std::size_t e = 0;
    std::size_t c = 0;
    std::size_t star_e = std::u32string::npos;
    std::size_t star_c = 0;
    while (c < label.size()) {
        if (e < m_elements.size() && m_elements[e].kind == Element::Kind::any_run) {
            star_e = e++;
            star_c = c;
        } else if (e < m_elements.size() && element_matches(m_elements[e], label[c])) {
            ++e;
            ++c;
        } else if (star_e != std::u32string::npos) {
            e = star_e + 1;
            c = ++star_c;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab"; an empty label matches only an
    // empty pattern or one made of stars.
    while (e < m_elements.size() && m_elements[e].kind == Element::Kind::any_run)
        ++e;
    return e == m_elements.size();
}

} // namespace norvek::config
