/*
 * Reduces a URL to scheme, host and port; a hostless URL yields no host.
 */
#include "config/origin.hpp"

namespace norvek::config {

Origin origin_of(const Url& url)
{
    return Origin{
        .scheme = url.scheme,
        .host = url.has_host ? std::optional<std::string>(url.host) : std::nullopt,
        .port = url.port,
    };
}

} // namespace norvek::config
