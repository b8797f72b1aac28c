/*
 * Wraps a decoded RGBA image as a pixbuf: 8 bits per channel, with alpha, and a row stride of four
 * bytes per pixel.
 */
#include "shell/pixbuf.hpp"

namespace norvek::shell {

GObjectPtr<GdkPixbuf> pixbuf_from_image(const config::DecodedImage& image)
{
    const auto expected_size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    // For example, a 2×3 image needs exactly 24 bytes. Any other size, or a non-positive
    // dimension, gives an empty pointer.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != expected_size)
        return {};
    g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    return GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

} // namespace norvek::shell
