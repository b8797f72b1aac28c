/*
 * Checks the PNG images embedded in the build and the decoder that turns PNG bytes into packed
 * RGBA. Header fields are read straight from the file bytes, so what the tests expect does not
 * depend on decode_png. Decoded images are checked by size, opacity and sample colours. gdk-pixbuf
 * is used to make small pictures with known pixels, and good files are cut or damaged to make bad
 * input that must give an error text.
 */
#include "config/embedded_images.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace norvek::config {
namespace {

// PNG colour type codes for RGB and for RGB with alpha. The two embedded images differ in colour
// type, so it tells them apart.
constexpr std::uint8_t png_colour_rgb = 2;
constexpr std::uint8_t png_colour_rgba = 6;

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
};

// Reads the IHDR chunk straight from the file bytes, independently of the decoder.
PngHeader read_header(std::span<const std::uint8_t> png)
{
    // PNG stores multi-byte numbers big-endian, most significant byte first.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               std::uint32_t{png[at + 3]};
    };
    // The 8-byte signature is followed by the chunk length at bytes 8 to 11 and the chunk type at
    // 12 to 15, and IHDR must come first. Width and height sit at 16 and 20, bit depth at 24,
    // colour type at 25 and interlace at 28. A short file or a different first chunk gives all
    // zeros.
    if (png.size() < 29 || !std::equal(png.begin() + 12, png.begin() + 16, "IHDR"))
        return {};
    return {be32(16), be32(20), png[24], png[25], png[28]};
}

// CRC-32 of a chunk's type and data, bit by bit: slow and obviously right.
std::uint32_t chunk_crc(std::span<const std::uint8_t> bytes)
{
    // Uses the reflected CRC-32 polynomial that PNG specifies, with the register starting at all
    // ones and the result inverted.
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel pixel_at(const DecodedImage& image, int x, int y)
{
    // Rows are packed four bytes per pixel with no padding. For example, (256, 26) in a 512-wide
    // image starts at (26 × 512 + 256) × 4 = 54272.
    const auto at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

bool fully_opaque(const DecodedImage& image)
{
    // Checks every fourth byte from index 3, which is the alpha sample of each pixel.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 0xff)
            return false;
    return true;
}

std::vector<std::uint8_t> copy_of(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

TEST(StyleImageRule, OnlyExactlyTerminalSelectsTheTerminalImage)
{
    struct Case {
        std::string style;
        std::uint8_t colour_type; // identifies which of the two files came back
    };
    const Case cases[] = {
        {"terminal", png_colour_rgb},
        {"Terminal", png_colour_rgba},
        {" terminal", png_colour_rgba},
        {"terminal ", png_colour_rgba},
        {"default", png_colour_rgba},
        {"", png_colour_rgba},
        {std::string("terminal\0", 9), png_colour_rgba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style \"" + c.style + "\"");
        const auto png = style_image_png(c.style);
        ASSERT_FALSE(png.empty());
        // The colour type tells which file came back: only the exact text "terminal" gives the RGB
        // image; anything else gives the RGBA one.
        EXPECT_EQ(read_header(png).colour_type, c.colour_type);
    }
}

TEST(EmbeddedStyleImages, StoredAsEightBitNonInterlacedPngOfTheStatedColourType)
{
    struct Case {
        const char* style;
        std::uint8_t colour_type;
    };
    for (const auto& c : {Case{"default", png_colour_rgba}, Case{"terminal", png_colour_rgb}}) {
        SCOPED_TRACE(c.style);
        const auto header = read_header(style_image_png(c.style));
        EXPECT_EQ(header.width, 512u);
        EXPECT_EQ(header.height, 512u);
        EXPECT_EQ(header.bit_depth, 8);
        EXPECT_EQ(header.colour_type, c.colour_type);
        EXPECT_EQ(header.interlace, 0);
    }
}

TEST(EmbeddedStyleImages, DecodeToOpaqueRgbaShowingTheRingOnADarkBackground)
{
    for (const char* style : {"default", "terminal"}) {
        SCOPED_TRACE(style);
        const auto decoded = decode_png(style_image_png(style));
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->width, 512);
        EXPECT_EQ(decoded->height, 512);
        // 512 × 512 pixels at four bytes each; the RGB image also gains an alpha channel.
        ASSERT_EQ(decoded->rgba.size(), 1'048'576u);
        EXPECT_TRUE(fully_opaque(*decoded));

        // Colours land in the right channels: the corner is dark and the top of
        // the ring bright, white for the default style and teal for terminal.
        const Pixel corner = pixel_at(*decoded, 0, 0);
        // The average of the three channels at the corner must stay below 64.
        EXPECT_LT(corner.r + corner.g + corner.b, 3 * 64);
        const Pixel ring = pixel_at(*decoded, 256, 26);
        if (std::string(style) == "default") {
            EXPECT_EQ(ring.r, 255);
            EXPECT_EQ(ring.g, 255);
            EXPECT_EQ(ring.b, 255);
        } else {
            EXPECT_GT(ring.g, 200);
            EXPECT_GT(ring.b, 200);
            // Red well below green is what separates teal from white or grey.
            EXPECT_LT(ring.r, ring.g - 80);
        }
    }
}

TEST(DefaultWindowIcon, IsAnOpaqueWhiteDrawingOnBlack)
{
    const DecodedImage& icon = default_window_icon();
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    // 32 × 32 pixels at four bytes each.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    EXPECT_TRUE(fully_opaque(icon));

    int white = 0;
    int black = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const Pixel p = pixel_at(icon, x, y);
            // Every pixel has equal red, green and blue, so it is grey, and the red channel alone
            // can then count white and black.
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << "colour at " << x << "," << y;
            white += p.r >= 0xf0;
            black += p.r <= 0x10;
        }
    }
    // At least 50 near-white and 300 near-black pixels, with the top-left pixel pure black.
    EXPECT_GT(white, 50);
    EXPECT_GT(black, 300);
    EXPECT_EQ(pixel_at(icon, 0, 0).r, 0);
}

// Real decoder output for small pictures whose rows gdk-pixbuf pads, with and
// without alpha: the result must be packed RGBA with every sample in place.
TEST(DecodePng, PacksRowsAndExpandsRgbToRgba)
{
    struct Case {
        int width;
        int height;
        bool has_alpha;
    };
    for (const auto& c :
         {Case{3, 2, false}, Case{5, 3, false}, Case{1, 1, false}, Case{3, 2, true}, Case{7, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.has_alpha ? " RGBA" : " RGB"));
        g_autoptr(GdkPixbuf) source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, c.has_alpha, 8, c.width, c.height);
        ASSERT_NE(source, nullptr);
        const int channels = c.has_alpha ? 4 : 3;
        // The row stride may exceed width × channels; a 3-pixel RGB row holds 9 bytes of samples,
        // and any bytes beyond that are padding the decoder must skip.
        const int stride = gdk_pixbuf_get_rowstride(source);
        guchar* pixels = gdk_pixbuf_get_pixels(source);
        std::vector<std::uint8_t> expected;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Values differ per pixel and per channel, so a shifted or swapped sample shows
                // up. For x = 2, y = 1 the samples are 22, 122, 222 and alpha 60; larger sums wrap
                // through the uint8_t cast.
                const auto base = static_cast<std::uint8_t>(16 * y + 3 * x);
                const std::uint8_t sample[4] = {base, static_cast<std::uint8_t>(base + 100),
                                                static_cast<std::uint8_t>(base + 200),
                                                static_cast<std::uint8_t>(40 + 10 * x)};
                std::copy_n(sample, channels, pixels + y * stride + x * channels);
                expected.insert(expected.end(), sample, sample + 3);
                // A picture without alpha is expected to decode as fully opaque.
                expected.push_back(c.has_alpha ? sample[3] : 0xff);
            }
        }
        gchar* buffer = nullptr;
        gsize size = 0;
        // The picture is saved as PNG through gdk-pixbuf and then decoded, so the input is real
        // encoder output.
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(source, &buffer, &size, "png", nullptr, nullptr));
        const std::vector<std::uint8_t> png(buffer, buffer + size);
        g_free(buffer);

        const auto decoded = decode_png(png);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_EQ(decoded->rgba, expected);
    }
}

TEST(DecodePng, BadInputGivesAnErrorText)
{
    const auto good = copy_of(style_image_png("default"));
    ASSERT_GT(good.size(), 1000u);

    auto truncated = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    auto with_header_size = [&](std::uint32_t width, std::uint32_t height) {
        auto bytes = good;
        // A file shorter than the signature plus the whole IHDR chunk, 33 bytes, is returned
        // unchanged.
        if (bytes.size() < 33)
            return bytes;
        const std::uint8_t size[8] = {static_cast<std::uint8_t>(width >> 24),  static_cast<std::uint8_t>(width >> 16),
                                      static_cast<std::uint8_t>(width >> 8),   static_cast<std::uint8_t>(width),
                                      static_cast<std::uint8_t>(height >> 24), static_cast<std::uint8_t>(height >> 16),
                                      static_cast<std::uint8_t>(height >> 8),  static_cast<std::uint8_t>(height)};
        std::copy(std::begin(size), std::end(size), bytes.begin() + 16);
        // A correct checksum, so that the size itself is what gets refused.
        const std::uint32_t crc = chunk_crc({bytes.data() + 12, 17});
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return bytes;
    };
    auto with_damaged_data = [&]() {
        auto bytes = good;
        // Flips 64 bytes in the middle of the file, which lies inside compressed pixel data,
        // without changing the file's length.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] ^= 0x5a;
        return bytes;
    };
    // Every chunk whole and correct, but only the first pixel-data chunk kept:
    // the file is well formed and still holds too few rows.
    auto with_missing_rows = [] {
        const auto source = copy_of(style_image_png("terminal"));
        std::vector<std::uint8_t> bytes(source.begin(), source.begin() + 8);
        bool kept_data = false;
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next
        // chunk starts 12 + length bytes later.
        for (std::size_t at = 8; at + 12 <= source.size();) {
            const std::size_t length = (std::size_t{source[at]} << 24) | (std::size_t{source[at + 1]} << 16) |
                                       (std::size_t{source[at + 2]} << 8) | source[at + 3];
            const bool data = std::equal(source.begin() + at + 4, source.begin() + at + 8, "IDAT");
            // Non-data chunks are always copied, and of the data chunks only the first is kept.
            if (!data || !kept_data)
                bytes.insert(bytes.end(), source.begin() + at, source.begin() + at + 12 + length);
            kept_data = kept_data || data;
            at += 12 + length;
        }
        return bytes;
    };
    const std::string text = "this is not a picture at all";

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {text.begin(), text.end()}},
        {"signature only", truncated(8)},
        {"cut inside the header", truncated(20)},
        {"cut after the header", truncated(33)},
        {"cut in the middle", truncated(good.size() / 2)},
        {"last byte missing", truncated(good.size() - 1)},
        {"damaged pixel data", with_damaged_data()},
        {"rows missing", with_missing_rows()},
        {"zero width", with_header_size(0, 512)},
        {"enormous", with_header_size(1'000'000, 1'000'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode_png(c.bytes);
        ASSERT_FALSE(decoded.has_value());
        // Failing is not enough: each failure must come with a non-empty message.
        EXPECT_FALSE(decoded.error().empty());
    }
}

} // namespace
} // namespace norvek::config
