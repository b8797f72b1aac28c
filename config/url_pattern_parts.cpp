/*
 * Parses one component's pattern string into parts and matches text against them. PatternParser
 * reads strictly tokenized input and gathers consecutive literal characters in a pending buffer;
 * that buffer is passed through the component's encoder as one fixed part whenever a name,
 * wildcard or group follows, or the end is reached. Names and wildcards become parts that carry an
 * encoded prefix, suffix and modifier. ComponentMatcher::compile refuses regexp parts. matches()
 * then feeds the parts, in order, a set of reachable text positions and succeeds only if the end
 * of the text is still reachable after the last part.
 */
#include "config/url_pattern_parts.hpp"

#include <optional>

#include "config/url_pattern_tokenizer.hpp"

namespace norvek::config {

namespace {

class PatternParser {
public:
    PatternParser(std::vector<PatternToken> tokens, PatternOptions options, const PatternEncoder& encode)
        : m_tokens(std::move(tokens)), m_options(options), m_encode(encode)
    {
    }

    std::expected<std::vector<PatternPart>, std::string> run()
    {
        // Each round tries the sequence character, name, then regexp or asterisk, so that a
        // character directly before a name or wildcard can become its prefix.
        while (m_index < m_tokens.size()) {
            const PatternToken* char_token = consume(PatternTokenType::character);
            const PatternToken* name_token = consume(PatternTokenType::name);
            const PatternToken* wildcard_token = consume_regexp_or_wildcard(name_token);
            if (name_token || wildcard_token) {
                std::string prefix = char_token ? char_token->value : "";
                // Only the option's prefix character is kept as the prefix, and a prefix of 0
                // keeps none. With '/' as the prefix, "/:id" gets prefix "/", while in "-:id" the
                // '-' goes into the fixed text.
                if (!prefix.empty() && (m_options.prefix == 0 || prefix != std::string(1, m_options.prefix))) {
                    m_pending_fixed += prefix;
                    prefix.clear();
                }
                // The pending text is flushed first so that the fixed parts keep their place
                // before the new part.
                if (!flush_pending())
                    return std::unexpected(m_error);
                const PatternToken* modifier_token = consume_modifier();
                if (!add_part(prefix, name_token, wildcard_token, "", modifier_token))
                    return std::unexpected(m_error);
                continue;
            }
            const PatternToken* fixed_token = char_token ? char_token : consume(PatternTokenType::escaped_char);
            if (fixed_token) {
                m_pending_fixed += fixed_token->value;
                continue;
            }
            // A group has the form "{" text, an optional name or wildcard, text "}", followed by
            // an optional modifier.
            if (consume(PatternTokenType::open)) {
                std::string prefix = consume_text();
                name_token = consume(PatternTokenType::name);
                wildcard_token = consume_regexp_or_wildcard(name_token);
                std::string suffix = consume_text();
                if (!consume(PatternTokenType::close))
                    return std::unexpected(syntax_error("a '}'"));
                const PatternToken* modifier_token = consume_modifier();
                if (!add_part(prefix, name_token, wildcard_token, suffix, modifier_token))
                    return std::unexpected(m_error);
                continue;
            }
            if (!flush_pending())
                return std::unexpected(m_error);
            // Any token not handled above must be the end token. A stray '}', or a modifier with
            // nothing before it, reports "expected the end" at its offset.
            if (!consume(PatternTokenType::end))
                return std::unexpected(syntax_error("the end"));
        }
        return std::move(m_parts);
    }

private:
    const PatternToken* consume(PatternTokenType type)
    {
        // Returns null when the type does not match; the index advances only on success.
        if (m_index >= m_tokens.size() || m_tokens[m_index].type != type)
            return nullptr;
        return &m_tokens[m_index++];
    }

    const PatternToken* consume_regexp_or_wildcard(const PatternToken* name_token)
    {
        const PatternToken* token = consume(PatternTokenType::regexp);
        // An asterisk directly after a name is not a second wildcard and is left for
        // consume_modifier, so ":path*" is one name with the zero_or_more modifier.
        if (!name_token && !token)
            token = consume(PatternTokenType::asterisk);
        return token;
    }

    const PatternToken* consume_modifier()
    {
        if (const PatternToken* token = consume(PatternTokenType::other_modifier))
            return token;
        return consume(PatternTokenType::asterisk);
    }

    std::string consume_text()
    {
        std::string text;
        while (true) {
            const PatternToken* token = consume(PatternTokenType::character);
            if (!token)
                token = consume(PatternTokenType::escaped_char);
            if (!token)
                return text;
            text += token->value;
        }
    }

    std::string syntax_error(std::string_view expected)
    {
        // Reports the offset of the current token in the input, or 0 once every token has been
        // consumed.
        const std::size_t offset = m_index < m_tokens.size() ? m_tokens[m_index].index : 0;
        return "pattern syntax: expected " + std::string(expected) + " at offset " + std::to_string(offset);
    }

    std::optional<std::string> encode(std::string_view text)
    {
        auto encoded = m_encode(text);
        if (!encoded) {
            m_error = encoded.error();
            return std::nullopt;
        }
        return std::move(*encoded);
    }

    bool flush_pending()
    {
        if (m_pending_fixed.empty())
            return true;
        auto encoded = encode(m_pending_fixed);
        // The buffer is cleared even when encoding fails; the failure is then reported through
        // m_error.
        m_pending_fixed.clear();
        if (!encoded)
            return false;
        m_parts.push_back({PatternPartType::fixed_text, std::move(*encoded), PatternModifier::none, "", "", ""});
        return true;
    }

    std::string segment_wildcard_regexp() const
    {
        if (m_options.delimiter == 0)
            return "[^]+?";
        // For example, the delimiter '/' gives "[^\/]+?".
        return std::string("[^\\") + m_options.delimiter + "]+?";
    }

    bool add_part(const std::string& prefix, const PatternToken* name_token, const PatternToken* wildcard_token,
                  const std::string& suffix, const PatternToken* modifier_token)
    {
        PatternModifier modifier = PatternModifier::none;
        if (modifier_token) {
            // "?" maps to optional and "*" to zero_or_more; any other modifier text maps to
            // one_or_more.
            modifier = modifier_token->value == "?"   ? PatternModifier::optional
                       : modifier_token->value == "*" ? PatternModifier::zero_or_more
                                                      : PatternModifier::one_or_more;
        }
        // A group that holds only text and has no modifier, such as "{abc}", simply merges into
        // the pending fixed text.
        if (!name_token && !wildcard_token && modifier == PatternModifier::none) {
            m_pending_fixed += prefix;
            return true;
        }
        if (!flush_pending())
            return false;
        // A text-only group with a modifier, such as "{abc}?", becomes its own fixed part carrying
        // that modifier; the empty group "{}?" adds nothing.
        if (!name_token && !wildcard_token) {
            if (prefix.empty())
                return true;
            auto encoded = encode(prefix);
            if (!encoded)
                return false;
            m_parts.push_back({PatternPartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
            return true;
        }
        std::string regexp_value;
        if (!wildcard_token)
            regexp_value = segment_wildcard_regexp();
        else if (wildcard_token->type == PatternTokenType::asterisk)
            regexp_value = ".*";
        else
            regexp_value = wildcard_token->value;

        PatternPartType type = PatternPartType::regexp;
        // A regexp whose text equals one of the two wildcard forms is stored as that wildcard
        // type, so only other expressions remain regexp parts.
        if (regexp_value == segment_wildcard_regexp()) {
            type = PatternPartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == ".*") {
            type = PatternPartType::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token)
            name = name_token->value;
        else
            name = std::to_string(m_next_numeric_name++);
        for (const PatternPart& part : m_parts) {
            if (part.name == name) {
                // For example, "/:a/:a" is refused here.
                m_error = "pattern syntax: the group name \"" + name + "\" is used twice";
                return false;
            }
        }
        auto encoded_prefix = encode(prefix);
        if (!encoded_prefix)
            return false;
        auto encoded_suffix = encode(suffix);
        if (!encoded_suffix)
            return false;
        m_parts.push_back({type, std::move(regexp_value), modifier, std::move(name), std::move(*encoded_prefix),
                           std::move(*encoded_suffix)});
        return true;
    }

    std::vector<PatternToken> m_tokens;
    PatternOptions m_options;
    // Held by reference: the encoder must outlive the parser, which is true within
    // parse_pattern_string.
    const PatternEncoder& m_encode;
    std::vector<PatternPart> m_parts;
    std::string m_pending_fixed;
    std::size_t m_index = 0;
    int m_next_numeric_name = 0;
    std::string m_error;
};

// The set of text positions reachable after a prefix of the parts: matching
// works on sets of positions, so every way the regular expression could
// split the text is covered without backtracking.
using Positions = std::vector<char>;

bool any(const Positions& positions)
{
    for (char reachable : positions) {
        if (reachable)
            return true;
    }
    return false;
}

void unite(Positions& into, const Positions& from)
{
    for (std::size_t i = 0; i < into.size(); ++i)
        into[i] = into[i] || from[i];
}

Positions step_literal(std::string_view text, const Positions& from, std::string_view literal)
{
    Positions to(from.size(), 0);
    // Position p + length becomes reachable where p is reachable and the literal starts at p. For
    // text "abc" with {0} reachable, the literal "ab" gives {2}. An empty literal returns the
    // input set unchanged.
    for (std::size_t p = 0; p + literal.size() <= text.size(); ++p) {
        if (from[p] && text.compare(p, literal.size(), literal) == 0)
            to[p + literal.size()] = 1;
    }
    return to;
}

// The two wildcards: "[^<delimiter>]+?" (one or more code points other than
// the delimiter, anything at all without one) and ".*" (which, like the
// regular expression, crosses no line terminator; URL components hold none).
Positions step_wildcard(std::string_view text, const Positions& from, PatternPartType type, char delimiter)
{
    Positions to(from.size(), 0);
    bool open = false;
    if (type == PatternPartType::full_wildcard) {
        // Once a reachable position is seen, it and every later position stay reachable, and the
        // zero-length match counts too; only a CR or LF closes the run.
        for (std::size_t q = 0; q <= text.size(); ++q) {
            if (q > 0 && (text[q - 1] == '\n' || text[q - 1] == '\r'))
                open = false;
            open = open || from[q];
            to[q] = open;
        }
        return to;
    }
    // Positions reached after at least one non-delimiter character. For "a/b" with delimiter '/'
    // and {0} reachable, the result is {1}, because the '/' stops the run.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (delimiter != 0 && text[i] == delimiter)
            open = false;
        else
            open = open || from[i];
        to[i + 1] = open;
    }
    return to;
}

// Repeats a step until no new position appears: the positions after zero or
// more repetitions.
template <typename Step> Positions closure(const Positions& from, Step step)
{
    Positions result = from;
    Positions frontier = from;
    // The frontier holds only newly reached positions, so the loop ends once an iteration adds
    // nothing; the set can only grow and has text.size() + 1 entries.
    while (any(frontier)) {
        Positions next = step(frontier);
        for (std::size_t i = 0; i < next.size(); ++i) {
            next[i] = next[i] && !result[i];
            result[i] = result[i] || next[i];
        }
        frontier = std::move(next);
    }
    return result;
}

template <typename Step> Positions apply_modifier(const Positions& from, PatternModifier modifier, Step step)
{
    switch (modifier) {
    case PatternModifier::none:
        return step(from);
    case PatternModifier::optional: {
        Positions to = step(from);
        unite(to, from);
        return to;
    }
    case PatternModifier::zero_or_more:
        return closure(from, step);
    case PatternModifier::one_or_more:
        // One or more is one step followed by the closure of zero or more further steps.
        return closure(step(from), step);
    }
    // Reached only for a modifier value outside the enumeration; it returns the positions
    // unchanged.
    return from;
}

} // namespace

std::expected<std::vector<PatternPart>, std::string>
parse_pattern_string(std::string_view input, PatternOptions options, const PatternEncoder& encode)
{
    // Strict tokenizing, so a character that the lenient constructor pass kept as invalid_char is
    // refused here.
    auto tokens = tokenize_pattern(input, TokenizePolicy::strict);
    if (!tokens)
        return std::unexpected(tokens.error());
    return PatternParser(std::move(*tokens), options, encode).run();
}

std::expected<ComponentMatcher, std::string> ComponentMatcher::compile(std::string_view pattern, PatternOptions options,
                                                                       const PatternEncoder& encode)
{
    auto parts = parse_pattern_string(pattern, options, encode);
    if (!parts)
        return std::unexpected("component \"" + std::string(pattern) + "\": " + parts.error());
    for (const PatternPart& part : *parts) {
        // Matching covers only fixed text and the two wildcards, so a custom regular expression
        // makes compilation fail instead of being matched approximately.
        if (part.type == PatternPartType::regexp) {
            return std::unexpected("component \"" + std::string(pattern) + "\": the regular expression group (" +
                                   part.value + ") is not supported");
        }
    }
    ComponentMatcher matcher;
    matcher.m_parts = std::move(*parts);
    matcher.m_options = options;
    return matcher;
}

bool ComponentMatcher::matches(std::string_view text) const
{
    // One entry per boundary between characters, from 0 to text.size(); before any part, only the
    // start is reachable.
    Positions positions(text.size() + 1, 0);
    positions[0] = 1;
    for (const PatternPart& part : m_parts) {
        if (part.type == PatternPartType::fixed_text) {
            positions = apply_modifier(positions, part.modifier,
                                       [&](const Positions& from) { return step_literal(text, from, part.value); });
        } else {
            auto wildcard = [&](const Positions& from) {
                return step_wildcard(text, from, part.type, m_options.delimiter);
            };
            auto unit = [&](const Positions& from) {
                return step_literal(text, wildcard(step_literal(text, from, part.prefix)), part.suffix);
            };
            const bool repeated =
                part.modifier == PatternModifier::zero_or_more || part.modifier == PatternModifier::one_or_more;
            // Without prefix and suffix, or without repetition, the modifier applies to the whole
            // unit of prefix, wildcard and suffix. For a repeated part with affixes, "/:p+" over
            // "/a/b" first reaches {2}, then one repetition reaches {4}, so the text matches.
            if ((part.prefix.empty() && part.suffix.empty()) || !repeated) {
                positions = apply_modifier(positions, part.modifier, unit);
            } else {
                // prefix W (suffix prefix W)* suffix, the whole optional for '*'.
                Positions inner = wildcard(step_literal(text, positions, part.prefix));
                inner = closure(inner, [&](const Positions& from) {
                    return wildcard(step_literal(text, step_literal(text, from, part.suffix), part.prefix));
                });
                Positions done = step_literal(text, inner, part.suffix);
                if (part.modifier == PatternModifier::zero_or_more)
                    unite(done, positions);
                positions = std::move(done);
            }
        }
        // Stops early once no position is reachable, since no later part can reach one again.
        if (!any(positions))
            return false;
    }
    // The match must consume the whole text; matching only a prefix of it is not enough.
    return positions[text.size()] != 0;
}

} // namespace norvek::config
