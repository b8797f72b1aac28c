/*
 * Checks a Content-Type value and reduces it to its lower-cased type/subtype. Reader is a cursor
 * over the text. parse_media_type uses it to read the type and subtype tokens, then walks each
 * parameter to check its form, rejecting anything else, and drops the parameters once they are
 * checked.
 */
#include "bridge/media_type.hpp"

#include "config/ascii_case.hpp"

namespace norvek::bridge {

namespace {

bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool done() const { return m_at >= m_text.size(); }
    char peek() const { return done() ? '\0' : m_text[m_at]; }
    bool take(char c)
    {
        // peek gives '\0' at the end, so the done check stops take('\0') from succeeding there.
        if (peek() != c || done())
            return false;
        ++m_at;
        return true;
    }
    void skip_spaces()
    {
        while (!done() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    std::string_view token()
    {
        std::size_t start = m_at;
        while (!done() && is_token_char(m_text[m_at]))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }
    // A backslash takes the next byte, whatever it is. Control bytes other than tab, DEL, or a
    // missing closing quote make this fail.
    bool quoted_string()
    {
        if (!take('"'))
            return false;
        while (!done()) {
            char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (done())
                    return false;
                ++m_at;
            } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
                return false;
            }
        }
        return false;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<MediaType> parse_media_type(std::string_view text)
{
    Reader reader(text);
    reader.skip_spaces();
    std::string_view type = reader.token();
    if (type.empty() || !reader.take('/'))
        return std::nullopt;
    std::string_view subtype = reader.token();
    if (subtype.empty())
        return std::nullopt;
    reader.skip_spaces();
    // Spaces are allowed after the subtype, after each ";" and after each value, but not around
    // "=", so "text/html; charset = utf-8" fails.
    while (!reader.done()) {
        if (!reader.take(';'))
            return std::nullopt;
        reader.skip_spaces();
        // A trailing ";" with nothing after it is accepted, so "text/plain;" gives "text/plain".
        if (reader.done())
            break;
        if (reader.token().empty() || !reader.take('='))
            return std::nullopt;
        if (reader.peek() == '"') {
            if (!reader.quoted_string())
                return std::nullopt;
        } else if (reader.token().empty()) {
            return std::nullopt;
        }
        reader.skip_spaces();
    }
    // For example, " Application/JSON; charset=UTF-8" gives "application/json".
    return MediaType{config::ascii_lowercase(type) + "/" + config::ascii_lowercase(subtype)};
}

} // namespace norvek::bridge
