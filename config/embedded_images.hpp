#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "config/image.hpp"
#include "config/png_decode.hpp"

namespace norvek::config {

// The 32 x 32 default window icon, stored as raw RGBA: no decoding at start-up.
// Lives for the whole process.
const DecodedImage& default_window_icon();

// The PNG file for an icon style. Exactly "terminal" gives the terminal image;
// every other text, "default" and the empty text included, gives the
// default-style image. The bytes live in the executable for the whole process;
// they are decoded by the caller each time one is applied, never cached.
std::span<const std::uint8_t> style_image_png(std::string_view style);

} // namespace norvek::config
