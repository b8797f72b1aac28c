#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace norvek::bridge {

// Z85, the base-85 text encoding of ZeroMQ RFC 32: every 4 bytes become 5
// characters that are safe in a header value, a JSON string and a script
// string literal. The input length must be a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

} // namespace norvek::bridge
