#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/url.hpp"

namespace norvek::config {

// Scheme, host and port of a URL. The parser has already lower-cased domain
// hosts and dropped default ports, so "https://Host:443/a" and
// "https://host/b" have equal origins.
struct Origin {
    std::string scheme;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;

    bool operator==(const Origin&) const = default;
};

Origin origin_of(const Url& url);

// Where a calling page belongs: one of the application's own pages, or any
// other page, known by its URL.
enum class OriginKind { local, remote };

struct CallingOrigin {
    OriginKind kind = OriginKind::remote;
    std::optional<Url> url; // set for remote pages
};

} // namespace norvek::config
