/*
 * Splits URL pattern text into tokens in one forward pass. run dispatches on each byte, and every
 * branch ends in add or in error. add records a token at the current offset and moves the cursor.
 * error either stops with a message under the strict policy or, under the lenient one, records a
 * one-byte invalid_char token and goes on. The list always ends with an end token whose index is
 * the input length.
 */
#include "config/url_pattern_tokenizer.hpp"

namespace norvek::config {

namespace {

// ASCII only: a name starts with a letter, '$' or '_' and may go on with digits, so ":a1" names
// "a1" while ":1a" is malformed.
bool is_name_code_point(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    return first ? letter : letter || (c >= '0' && c <= '9');
}

class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : m_input(input), m_policy(policy) {}

    std::expected<std::vector<PatternToken>, std::string> run()
    {
        while (m_index < m_input.size()) {
            const char c = m_input[m_index];
            const std::size_t next = m_index + 1;
            bool ok = true;
            if (c == '*') {
                add(PatternTokenType::asterisk, next, m_index);
            } else if (c == '+' || c == '?') {
                add(PatternTokenType::other_modifier, next, m_index);
            } else if (c == '\\') {
                // The loop keeps the input non-empty here, so size() - 1 cannot wrap. Otherwise
                // the token's value is the escaped byte alone.
                if (m_index == m_input.size() - 1)
                    ok = error(next, m_index);
                else
                    add(PatternTokenType::escaped_char, next + 1, next);
            } else if (c == '{') {
                add(PatternTokenType::open, next, m_index);
            } else if (c == '}') {
                add(PatternTokenType::close, next, m_index);
            } else if (c == ':') {
                ok = name(next);
            } else if (c == '(') {
                ok = regexp(next);
            } else {
                add(PatternTokenType::character, next, m_index);
            }
            if (!ok)
                return std::unexpected(m_error);
        }
        m_tokens.push_back({PatternTokenType::end, m_index, ""});
        return std::move(m_tokens);
    }

private:
    void add(PatternTokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length)
    {
        m_tokens.push_back({type, m_index, std::string(m_input.substr(value_position, value_length))});
        m_index = next_position;
    }

    void add(PatternTokenType type, std::size_t next_position, std::size_t value_position)
    {
        add(type, next_position, value_position, next_position - value_position);
    }

    // The invalid_char token holds only the byte at the cursor, and scanning resumes right after
    // it.
    bool error(std::size_t next_position, std::size_t value_position)
    {
        if (m_policy == TokenizePolicy::strict) {
            m_error = "malformed pattern text at offset " + std::to_string(m_index);
            return false;
        }
        add(PatternTokenType::invalid_char, next_position, value_position);
        return true;
    }

    bool name(std::size_t name_start)
    {
        std::size_t position = name_start;
        while (position < m_input.size() && is_name_code_point(m_input[position], position == name_start))
            ++position;
        // Nothing name-like follows the colon, as with a trailing ':'.
        if (position <= name_start)
            return error(name_start, m_index);
        add(PatternTokenType::name, position, name_start);
        return true;
    }

    bool regexp(std::size_t regexp_start)
    {
        int depth = 1;
        std::size_t position = regexp_start;
        while (position < m_input.size()) {
            const auto c = static_cast<unsigned char>(m_input[position]);
            // Any non-ASCII byte in the group is refused, and so is a '?' right after the opening
            // parenthesis.
            if (c >= 0x80 || (position == regexp_start && c == '?'))
                return error(regexp_start, m_index);
            // An escape consumes two bytes, so an escaped parenthesis never changes the depth.
            if (c == '\\') {
                if (position == m_input.size() - 1 || static_cast<unsigned char>(m_input[position + 1]) >= 0x80)
                    return error(regexp_start, m_index);
                position += 2;
                continue;
            }
            if (c == ')') {
                if (--depth == 0) {
                    ++position;
                    break;
                }
            } else if (c == '(') {
                ++depth;
                // A nested group must start with "(?": "(a(b))" is refused, while "(a(?:b))"
                // passes.
                if (position == m_input.size() - 1 || m_input[position + 1] != '?')
                    return error(regexp_start, m_index);
            }
            ++position;
        }
        if (depth != 0)
            return error(regexp_start, m_index);
        // position is one past the closing parenthesis. For "(a+)" at offset 0, regexp_start is 1,
        // position ends at 4 and the value is "a+". "()" gives 0 and is refused.
        const std::size_t length = position - regexp_start - 1;
        if (length == 0)
            return error(regexp_start, m_index);
        add(PatternTokenType::regexp, position, regexp_start, length);
        return true;
    }

    std::string_view m_input;
    TokenizePolicy m_policy;
    std::size_t m_index = 0;
    std::vector<PatternToken> m_tokens;
    std::string m_error;
};

} // namespace

std::expected<std::vector<PatternToken>, std::string> tokenize_pattern(std::string_view input, TokenizePolicy policy)
{
    return Tokenizer(input, policy).run();
}

} // namespace norvek::config
