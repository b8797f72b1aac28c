/*
 * Turns a constructor string into eight component matchers and tests a Url against them. compile
 * parses the string, fills absent or empty parts with "*" following the access rules, and compiles
 * the protocol first, because the pathname options depend on which schemes it can match. It then
 * compiles the rest and stops at the first error. matches requires every component to match.
 */
#include "config/url_pattern.hpp"

#include "config/url_parser.hpp"
#include "config/url_pattern_canonical.hpp"
#include "config/url_pattern_constructor.hpp"

namespace norvek::config {

namespace {

// An absent component matches anything.
std::string default_to_any(const std::optional<std::string>& component)
{
    return component.value_or("*");
}

} // namespace

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view constructor_string)
{
    auto init = parse_constructor_string(constructor_string);
    if (!init)
        return std::unexpected("URL pattern \"" + std::string(constructor_string) + "\": " + init.error());
    if (!init->protocol)
        return std::unexpected("URL pattern \"" + std::string(constructor_string) + "\" names no scheme");

    // The access rules leave search and hash open unless a pattern pins them,
    // and take a bare host (or host and "/") to mean every path on it.
    if (!init->search || init->search->empty())
        init->search = "*";
    if (!init->hash || init->hash->empty())
        init->hash = "*";
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/")
        init->pathname = "*";

    const std::string protocol = default_to_any(init->protocol);
    std::string port = default_to_any(init->port);
    if (is_special_scheme(protocol) && default_port(protocol) && port == std::to_string(*default_port(protocol)))
        port.clear();

    UrlPattern pattern;
    pattern.m_source = std::string(constructor_string);
    std::string error;
    // Skips once error is set, so the message reports the first component that failed.
    auto compile_component = [&](ComponentMatcher& into, const std::string& text, PatternOptions options,
                                 PatternEncoder encoder) {
        if (!error.empty())
            return;
        auto matcher = ComponentMatcher::compile(text, options, encoder);
        if (matcher)
            into = std::move(*matcher);
        else
            error = matcher.error();
    };
    compile_component(pattern.m_protocol, protocol, default_pattern_options, canonicalize_protocol);
    if (!error.empty())
        return std::unexpected("URL pattern \"" + pattern.m_source + "\": " + error);

    bool special = false;
    // When the protocol matcher can match any special scheme name, the pathname gets the
    // hierarchical options and canonicalizer; otherwise the pathname is treated as opaque.
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
        special = special || pattern.m_protocol.matches(scheme);

    compile_component(pattern.m_username, default_to_any(init->username), default_pattern_options,
                      canonicalize_username);
    compile_component(pattern.m_password, default_to_any(init->password), default_pattern_options,
                      canonicalize_password);
    compile_component(pattern.m_hostname, default_to_any(init->hostname), hostname_pattern_options,
                      canonicalize_hostname);
    compile_component(pattern.m_port, port, default_pattern_options, canonicalize_port);
    if (special)
        compile_component(pattern.m_pathname, *init->pathname, pathname_pattern_options, canonicalize_pathname);
    else
        compile_component(pattern.m_pathname, *init->pathname, default_pattern_options, canonicalize_opaque_pathname);
    compile_component(pattern.m_search, *init->search, default_pattern_options, canonicalize_search);
    compile_component(pattern.m_hash, *init->hash, default_pattern_options, canonicalize_hash);
    if (!error.empty())
        return std::unexpected("URL pattern \"" + pattern.m_source + "\": " + error);
    return pattern;
}

bool UrlPattern::matches(const Url& url) const
{
    // A URL without a port is matched as the empty port string.
    return m_protocol.matches(url.scheme) && m_username.matches(url.username) && m_password.matches(url.password) &&
           m_hostname.matches(url.host) && m_port.matches(url.port ? std::to_string(*url.port) : std::string()) &&
           m_pathname.matches(url.path) && m_search.matches(url.query) && m_hash.matches(url.fragment);
}

} // namespace norvek::config
