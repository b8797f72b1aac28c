/*
 * Parses text into a Url by decoding UTF-8, trimming the ends and running the URL state machine
 * without a base, then copies the record's parts into Url. href joins those parts back into one
 * serialised string.
 */
#include "config/url.hpp"

#include "config/percent_encoding.hpp"
#include "config/url_parser.hpp"

namespace norvek::config {

std::optional<Url> parse_url(std::string_view text)
{
    std::u32string_view input;
    const std::u32string decoded = decode_utf8(text);
    input = decoded;
    // Leading and trailing C0 controls and spaces are not part of a URL.
    while (!input.empty() && input.front() <= 0x20)
        input.remove_prefix(1);
    while (!input.empty() && input.back() <= 0x20)
        input.remove_suffix(1);

    UrlRecord record;
    // No base URL is given, so a relative reference fails here instead of being resolved.
    if (!run_url_parser(input, record, std::nullopt))
        return std::nullopt;

    Url url;
    url.scheme = std::move(record.scheme);
    url.username = std::move(record.username);
    url.password = std::move(record.password);
    // The record's optional host becomes a flag plus a string, with an empty string when the host
    // is absent.
    url.has_host = record.host.has_value();
    url.host = record.host.value_or("");
    url.port = record.port;
    url.path = serialize_path(record);
    url.has_query = record.query.has_value();
    url.query = record.query.value_or("");
    url.has_fragment = record.fragment.has_value();
    url.fragment = record.fragment.value_or("");
    return url;
}

std::string Url::href() const
{
    std::string out = scheme + ":";
    if (has_host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty())
                out += ":" + password;
            out += "@";
        }
        out += host;
        // Default ports were dropped during parsing, so a port that is present is always written.
        if (port)
            out += ":" + std::to_string(*port);
    } else if (path.starts_with("//")) {
        // Keeps a hostless path that begins with an empty segment from being
        // read back as an authority.
        out += "/.";
    }
    out += path;
    if (has_query)
        out += "?" + query;
    if (has_fragment)
        out += "#" + fragment;
    return out;
}

} // namespace norvek::config
