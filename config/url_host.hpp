#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvek::config {

// The host parser of the WHATWG URL Standard. Returns the serialised host
// (IPv6 addresses in brackets), or nothing when the text is no valid host.
//
// Special schemes get domain names (ASCII-lower-cased and percent-decoded) and
// IPv4 addresses in all their number forms; other schemes get opaque hosts.
// Domain names that are not ASCII after percent-decoding are refused: the web
// engine hands us hosts in their ASCII (punycode) form, and without the
// Unicode mapping tables a non-ASCII name could not be compared reliably, so
// failing closed is the safe answer.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

} // namespace norvek::config
