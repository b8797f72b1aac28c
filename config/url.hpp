#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvek::config {

// An absolute URL parsed by the rules of the WHATWG URL Standard, every part
// in its serialised form: the scheme and a domain host in lower case, default
// ports dropped, path, query and fragment percent-encoded.
struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host; // "[...]" for IPv6; empty when has_host is false
    std::optional<std::uint16_t> port;
    std::string path;     // the serialised path, e.g. "/a/b"
    std::string query;    // without '?'
    std::string fragment; // without '#'
    bool has_host = false;
    bool has_query = false;
    bool has_fragment = false;

    std::string href() const;
};

// Parses an absolute URL. Relative references, which have no base to resolve
// against here, and every text the standard rejects give nothing.
std::optional<Url> parse_url(std::string_view input);

} // namespace norvek::config
