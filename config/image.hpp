#pragma once

#include <cstdint>
#include <vector>

namespace norvek::config {

// A decoded picture as windows and the tray take it: RGBA, 4 bytes per pixel,
// rows from the top, no padding between rows.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

} // namespace norvek::config
