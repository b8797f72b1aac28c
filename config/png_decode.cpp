#include "config/png_decode.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace norvek::config {
namespace {

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A side longer than this is refused before any pixel memory is asked for, so a
// small hostile file cannot make us allocate gigabytes.
constexpr std::uint32_t max_side = 16384;

std::uint32_t read_be32(std::span<const std::uint8_t> bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// CRC-32 as PNG chunks use it (ISO 3309, reflected polynomial 0xedb88320).
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : bytes)
        c = crc_table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

bool chunk_type_is(std::span<const std::uint8_t> type, const char* name)
{
    return std::equal(type.begin(), type.end(), name);
}

// Walks the chunk list before the decoder sees the data. gdk-pixbuf returns a
// partly filled picture without an error when the file is cut short, so
// completeness is established here: every chunk whole with a matching CRC,
// IHDR first, pixel data present, and IEND at the end.
std::expected<void, std::string> check_structure(std::span<const std::uint8_t> png)
{
    if (png.size() < png_signature.size() || !std::equal(png_signature.begin(), png_signature.end(), png.begin()))
        return std::unexpected("not a PNG image: the signature is missing");

    std::size_t at = png_signature.size();
    bool first = true;
    bool seen_data = false;
    while (true) {
        if (png.size() - at < 12)
            return std::unexpected("PNG image is truncated");
        const std::uint32_t length = read_be32(png.subspan(at, 4));
        if (length > png.size() - at - 12)
            return std::unexpected("PNG image is truncated");
        const auto type = png.subspan(at + 4, 4);
        const auto body = png.subspan(at + 8, length);
        if (crc32(png.subspan(at + 4, length + 4)) != read_be32(png.subspan(at + 8 + length, 4)))
            return std::unexpected("PNG image is damaged: a chunk fails its checksum");

        if (first) {
            if (!chunk_type_is(type, "IHDR") || length != 13)
                return std::unexpected("not a PNG image: the header chunk is missing");
            const auto width = read_be32(body.subspan(0, 4));
            const auto height = read_be32(body.subspan(4, 4));
            if (width == 0 || height == 0 || width > max_side || height > max_side)
                return std::unexpected("PNG image size " + std::to_string(width) + "x" + std::to_string(height) +
                                       " is not supported");
            first = false;
        }
        seen_data = seen_data || chunk_type_is(type, "IDAT");
        at += 12 + length;
        if (chunk_type_is(type, "IEND"))
            break;
    }
    if (!seen_data)
        return std::unexpected("PNG image has no pixel data");
    return {};
}

std::string message_of(const GError* error)
{
    return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

// gdk-pixbuf pads rows to its rowstride and may hand RGB; windows want packed RGBA.
DecodedImage to_packed_rgba(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool has_alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);

    DecodedImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = has_alpha ? in[3] : 0xff;
        }
    }
    return image;
}

} // namespace

std::expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> png)
{
    if (auto structure = check_structure(png); !structure)
        return std::unexpected(structure.error());

    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (loader == nullptr)
        return std::unexpected("PNG decoder unavailable: " + message_of(error));

    // The loader must always be closed, even after a failed write, or it
    // warns when finalised.
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
    if (!written) {
        gdk_pixbuf_loader_close(loader, nullptr);
        return std::unexpected("cannot decode PNG image: " + message_of(error));
    }
    if (!gdk_pixbuf_loader_close(loader, &error))
        return std::unexpected("cannot decode PNG image: " + message_of(error));

    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader); // owned by the loader
    if (pixbuf == nullptr)
        return std::unexpected(std::string("cannot decode PNG image: no picture in the data"));
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_n_channels(pixbuf) != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3))
        return std::unexpected(std::string("cannot decode PNG image: unexpected pixel layout"));
    return to_packed_rgba(pixbuf);
}

} // namespace norvek::config
