/*
 * Converts between UTF-8 bytes, code points and percent-encoded text for the URL code.
 * in_percent_encode_set decides which code points must be escaped for each URL component, and
 * append_percent_encoded combines that test with append_utf8 to write a code point either as
 * itself or as one %XX per UTF-8 byte. decode_utf8 turns any byte string into code points without
 * ever failing, and percent_decode undoes %XX escapes byte by byte.
 */
#include "config/percent_encoding.hpp"

namespace norvek::config {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool in_percent_encode_set(char32_t c, PercentEncodeSet set)
{
    // Controls, DEL and every non-ASCII code point are in all sets, which is why a code point
    // outside a set is always printable ASCII.
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case PercentEncodeSet::c0_control:
        return false;
    case PercentEncodeSet::fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    default:
        break;
    }
    const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    if (set == PercentEncodeSet::query)
        return query;
    if (set == PercentEncodeSet::special_query)
        return query || c == '\'';
    const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
    if (set == PercentEncodeSet::path)
        return path;
    return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
}

void append_utf8(std::string& out, char32_t c)
{
    // The UTF-8 length follows from the code point's range; e.g. U+00E9 is below 0x800 and becomes
    // C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set)
{
    // Outside the set c lies in 0x20..0x7E, so the cast writes it as one unchanged byte.
    if (!in_percent_encode_set(c, set)) {
        out += static_cast<char>(c);
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string bytes;
    append_utf8(bytes, c);
    // Each UTF-8 byte becomes three characters: U+00E9 in the path set gives "%C3%A9".
    for (unsigned char byte : bytes) {
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

std::u32string decode_utf8(std::string_view in)
{
    std::u32string out;
    // The output never holds more code points than the input has bytes, so this reserve covers the
    // worst case.
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto lead = static_cast<unsigned char>(in[i]);
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        int needed = 0;
        char32_t code_point = 0;
        unsigned lower = 0x80;
        unsigned upper = 0xBF;
        // C0, C1, F5..FF and stray continuation bytes fall to the else branch, and each becomes
        // one U+FFFD.
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code_point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // Narrowing the second byte's range excludes overlong three-byte forms (after E0) and
            // UTF-16 surrogates (after ED).
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
            needed = 2;
            code_point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // Likewise, F0 excludes overlong four-byte forms and F4 caps code points at U+10FFFF.
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
            needed = 3;
            code_point = lead & 0x07;
        } else {
            out += replacement_character;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= in.size()) {
                complete = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(in[j]);
            if (byte < lower || byte > upper) {
                complete = false;
                break;
            }
            // Only the first continuation byte has a narrowed range; later ones accept any of
            // 80..BF.
            lower = 0x80;
            upper = 0xBF;
            code_point = (code_point << 6) | (byte & 0x3F);
        }
        // A broken sequence becomes one U+FFFD; the byte that broke it is
        // read again as the start of the next sequence.
        out += complete ? code_point : replacement_character;
        i = j;
    }
    return out;
}

std::string encode_utf8(std::u32string_view code_points)
{
    std::string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points)
        append_utf8(out, c);
    return out;
}

std::string percent_decode(std::string_view input)
{
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Two characters must follow the '%'; a '%' in either of the last two positions is copied
        // as is.
        const int high = input[i] == '%' && i + 2 < input.size() ? hex_value(input[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(input[i + 2]) : -1;
        if (low >= 0) {
            // E.g. "%2F" gives 2*16+15 = 47, '/'.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

} // namespace norvek::config
