#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace norvek::config {

// The encoders that bring the fixed text of each URL pattern component into
// the form that component has in a parsed URL, so that "HTTPS" matches
// "https" and "/a b" matches "/a%20b". Each runs the URL parser the way the
// URL setters do; text the parser refuses is an error.
std::expected<std::string, std::string> canonicalize_protocol(std::string_view value);
std::expected<std::string, std::string> canonicalize_username(std::string_view value);
std::expected<std::string, std::string> canonicalize_password(std::string_view value);
std::expected<std::string, std::string> canonicalize_hostname(std::string_view value);
std::expected<std::string, std::string> canonicalize_port(std::string_view value);
std::expected<std::string, std::string> canonicalize_pathname(std::string_view value);
std::expected<std::string, std::string> canonicalize_opaque_pathname(std::string_view value);
std::expected<std::string, std::string> canonicalize_search(std::string_view value);
std::expected<std::string, std::string> canonicalize_hash(std::string_view value);

} // namespace norvek::config
