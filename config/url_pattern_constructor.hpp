#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace norvek::config {

// The components named by a URL pattern constructor string such as
// "https://*.example.com/*". A component the string does not name is absent.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
};

// Splits a constructor string into its components by the rules of the WHATWG
// URL Pattern Standard. A string that names a host but no port gets an empty
// port, which matches only the scheme's default port.
std::expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

} // namespace norvek::config
