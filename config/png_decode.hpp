#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "config/image.hpp"

namespace norvek::config {

// PNG bytes in, tightly packed RGBA out. Images without alpha come back with
// alpha 255 on every pixel. Malformed or truncated input gives an error text.
std::expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> png);

} // namespace norvek::config
