/*
 * Splits a URL pattern constructor string into its components. parse_constructor_string tokenizes
 * the input leniently and hands the tokens to ConstructorStringParser, a state machine that runs
 * one state per component. Each state change copies the input text between the current component's
 * start token and the current token into the matching UrlPatternInit field. Rewinding moves back
 * to that start token, so the same text is read again under a newly chosen state. Tokens inside
 * "{...}" groups are skipped, so separators inside a group never split a component. Hostname,
 * pathname and search get default values when a later part is reached without them.
 */
#include "config/url_pattern_constructor.hpp"

#include <vector>

#include "config/url_parser.hpp"
#include "config/url_pattern_canonical.hpp"
#include "config/url_pattern_parts.hpp"
#include "config/url_pattern_tokenizer.hpp"

namespace norvek::config {

namespace {

// In the order the parts stand in a pattern: move_to_later_part compares them.
enum class ParserState { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

// Reads the token vector once, left to right, but can rewind; m_component_start, m_token_index and
// m_token_increment together decide which text each component receives.
class ConstructorStringParser {
public:
    ConstructorStringParser(std::string_view input, std::vector<PatternToken> tokens)
        : m_input(input), m_tokens(std::move(tokens))
    {
    }

    std::expected<UrlPatternInit, std::string> run()
    {
        while (m_token_index < m_tokens.size()) {
            // Every state change or rewind sets the increment to 0, so the token at the new
            // position is examined again in the new state instead of being skipped.
            m_token_increment = 1;
            if (m_tokens[m_token_index].type == PatternTokenType::end) {
                if (m_state == ParserState::init) {
                    rewind();
                    if (is_hash_prefix())
                        change_state(ParserState::hash, 1);
                    else if (is_search_prefix())
                        change_state(ParserState::search, 1);
                    else
                        change_state(ParserState::pathname, 0);
                    m_token_index += m_token_increment;
                    continue;
                }
                if (m_state == ParserState::authority) {
                    rewind_and_set_state(ParserState::hostname);
                    m_token_index += m_token_increment;
                    continue;
                }
                // The last component runs up to the end token and is stored by change_state.
                change_state(ParserState::done, 0);
                break;
            }
            if (m_tokens[m_token_index].type == PatternTokenType::open) {
                // While the depth is above 0, only a close token does anything: it lowers the
                // depth and then goes on to step() like any other token.
                ++m_group_depth;
                m_token_index += m_token_increment;
                continue;
            }
            if (m_group_depth > 0) {
                if (m_tokens[m_token_index].type == PatternTokenType::close) {
                    --m_group_depth;
                } else {
                    m_token_index += m_token_increment;
                    continue;
                }
            }
            if (!step())
                return std::unexpected(m_error);
            m_token_index += m_token_increment;
        }
        // A host without a port gets an empty port, which matches only the scheme's default port.
        if (m_result.hostname && !m_result.port)
            m_result.port = "";
        return std::move(m_result);
    }

private:
    bool step()
    {
        switch (m_state) {
        case ParserState::init:
            if (is_protocol_suffix())
                rewind_and_set_state(ParserState::protocol);
            break;
        case ParserState::protocol:
            if (is_protocol_suffix()) {
                // Fails only when the scheme text does not compile as a pattern; the error is left
                // in m_error.
                if (!compute_protocol_matches_special_scheme())
                    return false;
                ParserState next = ParserState::pathname;
                std::size_t skip = 1;
                // "//" after the ':' means the ':' and both slashes are skipped, 3 tokens, before
                // the authority. A special scheme goes to the authority even without slashes, and
                // any other scheme goes to the pathname, so "data:text" gets pathname "text".
                if (next_is_authority_slashes()) {
                    next = ParserState::authority;
                    skip = 3;
                } else if (m_protocol_matches_special_scheme) {
                    next = ParserState::authority;
                }
                change_state(next, skip);
            }
            break;
        case ParserState::authority:
            // An '@' shows that the authority starts with user info, so it is reread as the
            // username; reaching '/', '?' or '#' first means it was only a host.
            if (is_identity_terminator())
                rewind_and_set_state(ParserState::username);
            else if (is_pathname_start() || is_search_prefix() || is_hash_prefix())
                rewind_and_set_state(ParserState::hostname);
            break;
        case ParserState::username:
            if (is_password_prefix())
                change_state(ParserState::password, 1);
            else if (is_identity_terminator())
                change_state(ParserState::hostname, 1);
            break;
        case ParserState::password:
            if (is_identity_terminator())
                change_state(ParserState::hostname, 1);
            break;
        case ParserState::hostname:
            // Brackets are counted so that the ':' characters inside "[::1]" are not taken as the
            // start of the port.
            if (is_special_char("["))
                ++m_ipv6_bracket_depth;
            else if (is_special_char("]"))
                --m_ipv6_bracket_depth;
            else if (is_special_char(":") && m_ipv6_bracket_depth == 0)
                change_state(ParserState::port, 1);
            else
                move_to_later_part();
            break;
        case ParserState::port:
        case ParserState::pathname:
        case ParserState::search:
            move_to_later_part();
            break;
        case ParserState::hash:
        case ParserState::done:
            break;
        }
        return true;
    }

    // From the hostname on, the parts follow in a fixed order and each one
    // may be left for any part after it: "/" opens the pathname, "?" the
    // search, "#" the hash.
    void move_to_later_part()
    {
        // These comparisons rely on the order of the ParserState values, so a part can only be
        // left for a later one.
        if (m_state < ParserState::pathname && is_pathname_start())
            change_state(ParserState::pathname, 0);
        else if (m_state < ParserState::search && is_search_prefix())
            change_state(ParserState::search, 1);
        else if (m_state < ParserState::hash && is_hash_prefix())
            change_state(ParserState::hash, 1);
    }

    const PatternToken& safe_token(std::size_t index) const
    {
        // An index past the end reads the last token, so lookahead at offsets 1 and 2 stays inside
        // the vector.
        return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
    }

    // A character with its plain meaning: not a modifier, group or name.
    bool is_special_char(std::string_view value, std::size_t offset = 0) const
    {
        const PatternToken& token = safe_token(m_token_index + offset);
        if (token.value != value)
            return false;
        // Only tokens that stand for a literal character count; the same text as a modifier or a
        // name token does not.
        return token.type == PatternTokenType::character || token.type == PatternTokenType::escaped_char ||
               token.type == PatternTokenType::invalid_char;
    }

    bool is_protocol_suffix() const { return is_special_char(":"); }
    bool is_identity_terminator() const { return is_special_char("@"); }
    bool is_password_prefix() const { return is_special_char(":"); }
    bool is_pathname_start() const { return is_special_char("/"); }
    bool is_hash_prefix() const { return is_special_char("#"); }
    bool next_is_authority_slashes() const { return is_special_char("/", 1) && is_special_char("/", 2); }

    // '?' starts the search unless it is the modifier of what precedes it.
    bool is_search_prefix() const
    {
        if (is_special_char("?"))
            return true;
        // A '?' that was tokenized as something else, such as a modifier, still starts the search
        // unless the token before it is a name, regexp, close or asterisk. So ":id?" makes the id
        // optional, while "h?q" starts a search.
        if (m_tokens[m_token_index].value != "?")
            return false;
        if (m_token_index == 0)
            return true;
        const PatternTokenType previous = safe_token(m_token_index - 1).type;
        return previous != PatternTokenType::name && previous != PatternTokenType::regexp &&
               previous != PatternTokenType::close && previous != PatternTokenType::asterisk;
    }

    void rewind()
    {
        // The increment is set to 0 so that run() does not step past the start token after
        // rewinding.
        m_token_index = m_component_start;
        m_token_increment = 0;
    }

    void rewind_and_set_state(ParserState state)
    {
        rewind();
        m_state = state;
    }

    std::string make_component_string() const
    {
        // Token indexes are byte offsets into m_input; the text runs from the start token up to,
        // but not including, the current token.
        const std::size_t start = safe_token(m_component_start).index;
        const std::size_t end = safe_token(m_token_index).index;
        return std::string(m_input.substr(start, end - start));
    }

    std::optional<std::string>* slot(ParserState state)
    {
        switch (state) {
        case ParserState::protocol:
            return &m_result.protocol;
        case ParserState::username:
            return &m_result.username;
        case ParserState::password:
            return &m_result.password;
        case ParserState::hostname:
            return &m_result.hostname;
        case ParserState::port:
            return &m_result.port;
        case ParserState::pathname:
            return &m_result.pathname;
        case ParserState::search:
            return &m_result.search;
        case ParserState::hash:
            return &m_result.hash;
        default:
            return nullptr;
        }
    }

    void change_state(ParserState new_state, std::size_t skip)
    {
        // Init, authority and done have no slot, so leaving those states stores nothing.
        if (auto* component = slot(m_state))
            *component = make_component_string();
        using S = ParserState;
        auto in = [](S state, std::initializer_list<S> states) {
            for (S s : states) {
                if (s == state)
                    return true;
            }
            return false;
        };
        if (m_state != S::init && new_state != S::done) {
            if (in(m_state, {S::protocol, S::authority, S::username, S::password}) &&
                in(new_state, {S::port, S::pathname, S::search, S::hash}) && !m_result.hostname)
                m_result.hostname = "";
            if (in(m_state, {S::protocol, S::authority, S::username, S::password, S::hostname, S::port}) &&
                in(new_state, {S::search, S::hash}) && !m_result.pathname)
                m_result.pathname = m_protocol_matches_special_scheme ? "/" : "";
            if (in(m_state, {S::protocol, S::authority, S::username, S::password, S::hostname, S::port, S::pathname}) &&
                new_state == S::hash && !m_result.search)
                m_result.search = "";
        }
        m_state = new_state;
        m_token_index += skip;
        // The skipped tokens, such as ':' or "://", belong to no component, because the new
        // component starts after them.
        m_component_start = m_token_index;
        m_token_increment = 0;
    }

    bool compute_protocol_matches_special_scheme()
    {
        // The scheme text is compiled as a pattern, so a wildcard scheme counts as special if it
        // matches any special scheme: "http*" matches "http".
        auto protocol =
            ComponentMatcher::compile(make_component_string(), default_pattern_options, canonicalize_protocol);
        if (!protocol) {
            m_error = protocol.error();
            return false;
        }
        for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
            if (protocol->matches(scheme)) {
                m_protocol_matches_special_scheme = true;
                break;
            }
        }
        return true;
    }

    std::string_view m_input;
    std::vector<PatternToken> m_tokens;
    UrlPatternInit m_result;
    std::size_t m_component_start = 0;
    std::size_t m_token_index = 0;
    std::size_t m_token_increment = 1;
    int m_group_depth = 0;
    int m_ipv6_bracket_depth = 0;
    bool m_protocol_matches_special_scheme = false;
    ParserState m_state = ParserState::init;
    std::string m_error;
};

} // namespace

std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input)
{
    // Lenient tokenizing keeps characters that a strict pattern would refuse, as invalid_char
    // tokens; each component is checked strictly later.
    auto tokens = tokenize_pattern(input, TokenizePolicy::lenient);
    if (!tokens)
        return std::unexpected(tokens.error());
    return ConstructorStringParser(input, std::move(*tokens)).run();
}

} // namespace norvek::config
