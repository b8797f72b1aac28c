/*
 * Brings the fixed text of a pattern component into the form a parsed URL gives that component.
 * Hostname, port, pathname, search and hash pass non-empty text to run_url_parser, starting in
 * that component's state on a fresh dummy record, and read back the field it filled. Protocol
 * instead parses a whole URL built around the text. Username, password and opaque pathnames skip
 * the parser and percent-encode every code point. Text the parser refuses becomes an error that
 * quotes it.
 */
#include "config/url_pattern_canonical.hpp"

#include "config/percent_encoding.hpp"
#include "config/url.hpp"
#include "config/url_parser.hpp"

namespace norvek::config {

namespace {

// The record the setters work on: "https://dummy.invalid/".
UrlRecord dummy_url()
{
    // A special scheme and a single empty path segment; functions that need another starting path,
    // query or fragment overwrite that field first.
    UrlRecord url;
    url.scheme = "https";
    url.host = "dummy.invalid";
    url.path = {""};
    return url;
}

std::unexpected<std::string> refused(std::string_view what, std::string_view value)
{
    // For example refused("port", "x") gives the message "x" is not a valid port.
    return std::unexpected("\"" + std::string(value) + "\" is not a valid " + std::string(what));
}

std::string encode_all(std::string_view value, PercentEncodeSet set)
{
    std::string out;
    // The text is split into code points first, so a multi-byte character reaches
    // append_percent_encoded as one value.
    for (char32_t c : decode_utf8(value))
        append_percent_encoded(out, c, set);
    return out;
}

} // namespace

std::expected<std::string, std::string> canonicalize_protocol(std::string_view value)
{
    if (value.empty())
        return std::string();
    // The text becomes the scheme of a complete URL, so it is judged as any scheme would be, and
    // the parsed scheme is returned, e.g. "https" for "HTTPS".
    auto url = parse_url(std::string(value) + "://dummy.invalid");
    if (!url)
        return refused("scheme", value);
    return url->scheme;
}

std::expected<std::string, std::string> canonicalize_username(std::string_view value)
{
    return encode_all(value, PercentEncodeSet::userinfo);
}

std::expected<std::string, std::string> canonicalize_password(std::string_view value)
{
    return encode_all(value, PercentEncodeSet::userinfo);
}

std::expected<std::string, std::string> canonicalize_hostname(std::string_view value)
{
    if (value.empty())
        return std::string();
    UrlRecord url = dummy_url();
    if (!run_url_parser(decode_utf8(value), url, UrlParseState::hostname))
        return refused("host name", value);
    return url.host.value_or("");
}

std::expected<std::string, std::string> canonicalize_port(std::string_view value)
{
    if (value.empty())
        return std::string();
    UrlRecord url = dummy_url();
    if (!run_url_parser(decode_utf8(value), url, UrlParseState::port))
        return refused("port", value);
    // A port the parser leaves absent comes back as empty text; otherwise the number is printed in
    // decimal.
    return url.port ? std::to_string(*url.port) : std::string();
}

std::expected<std::string, std::string> canonicalize_pathname(std::string_view value)
{
    if (value.empty())
        return std::string();
    // A piece of a path that does not start with '/' is parsed behind a
    // throwaway segment so that dot segments in it are not resolved against
    // anything, then the throwaway segment is cut off again.
    const bool leading_slash = value.front() == '/';
    const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
    UrlRecord url = dummy_url();
    // Cleared so that the result holds only the segments parsed from the text, not the dummy's
    // empty one.
    url.path.clear();
    if (!run_url_parser(decode_utf8(modified), url, UrlParseState::path_start))
        return refused("path", value);
    std::string result = serialize_path(url);
    // Drops the "/-" added above: "foo" is parsed as "/-foo" and comes back as "foo".
    if (!leading_slash)
        result.erase(0, 2);
    return result;
}

std::expected<std::string, std::string> canonicalize_opaque_pathname(std::string_view value)
{
    return encode_all(value, PercentEncodeSet::c0_control);
}

std::expected<std::string, std::string> canonicalize_search(std::string_view value)
{
    if (value.empty())
        return std::string();
    UrlRecord url = dummy_url();
    // The query starts as an empty string rather than absent, and the fragment below is handled
    // the same way; value_or still turns an absent result into empty text.
    url.query = "";
    if (!run_url_parser(decode_utf8(value), url, UrlParseState::query))
        return refused("query", value);
    return url.query.value_or("");
}

std::expected<std::string, std::string> canonicalize_hash(std::string_view value)
{
    if (value.empty())
        return std::string();
    UrlRecord url = dummy_url();
    url.fragment = "";
    if (!run_url_parser(decode_utf8(value), url, UrlParseState::fragment))
        return refused("fragment", value);
    return url.fragment.value_or("");
}

} // namespace norvek::config
