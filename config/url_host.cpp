/*
 * Parses the host part of a URL into its serialised form, and parse_host picks one of four paths.
 * Bracketed text goes through parse_ipv6 and serialize_ipv6. Opaque hosts are only screened and
 * percent-encoded. Other hosts are percent-decoded, checked by domain_to_ascii (with
 * punycode_decode screening "xn--" labels) and, when the last label looks numeric, rewritten by
 * parse_ipv4 into dotted decimal. Each helper returns an empty optional or false at the first bad
 * character, so a failure in any step makes parse_host return nothing, and no state is kept
 * between calls.
 */
#include "config/url_host.hpp"

#include <array>
#include <string_view>
#include <cstdint>
#include <vector>

#include "config/percent_encoding.hpp"

namespace norvek::config {

namespace {

// The saturation ceiling for parse_ipv4_number. At 2^40 it lies above the largest value any IPv4
// part may hold (2^32 - 1), so a saturated number still fails the range checks in parse_ipv4. It
// also keeps value * 16 + 15 far inside 64 bits.
constexpr std::uint64_t number_cap = std::uint64_t{1} << 40;

// Code points that may not appear in any host, opaque or not. The view comes from an sv literal,
// so its length counts the leading NUL and '\0' is matched too.
bool is_forbidden_host_code_point(char32_t c)
{
    using namespace std::string_view_literals;
    static constexpr std::u32string_view forbidden = U"\0\t\n\r #/:<>?@[\\]^|"sv;
    return forbidden.find(c) != std::u32string_view::npos;
}

// Domains also exclude every C0 control, DEL and '%'; here '%' can only be text left over after
// percent-decoding.
bool is_forbidden_domain_code_point(char32_t c)
{
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always returns at least one part. "a..b" gives "a", "", "b", and a trailing dot yields a final
// empty part, which callers check to drop one trailing dot.
std::vector<std::string_view> split_on_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// The IPv4 number parser: decimal, 0x-hex and 0-octal, saturating far above
// any value that could pass the range checks.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text)
{
    // An empty part, as in "1..2", is no number.
    if (text.empty())
        return std::nullopt;
    unsigned radix = 10;
    // "0x"/"0X" selects hex, and a leading "0" on longer text selects octal, so "010" is 8 and
    // "0x10" is 16, while a lone "0" stays decimal. The text may be empty after the prefix, and
    // "0x" then parses as 0.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // A digit the radix doesn't allow, such as '9' in octal "09" or 'a' in decimal text,
        // rejects the whole part.
        if (digit >= radix)
            return std::nullopt;
        value = value * radix + digit;
        if (value > number_cap)
            value = number_cap;
    }
    return value;
}

// Decides whether the host must be parsed as IPv4. After dropping one trailing empty label, the
// last label must be all ASCII digits or parse as a number in some radix. "example.com" gives
// false because 'c' is no decimal digit, while "foo.0x" gives true because "0x" parses as 0.
bool ends_in_a_number(std::string_view domain)
{
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        // A single empty part comes only from an empty domain, which is not a number.
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain)
{
    auto parts = split_on_dots(domain);
    // One trailing dot is allowed: "1.2.3.4." is read as four parts.
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    // Every part but the last must fit in one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    const std::uint64_t last = numbers.back();
    // With n parts, the last one may use 5 - n bytes. A single part may reach 2^32 - 1, and with
    // four parts the last is capped at 255.
    if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size()))))
        return std::nullopt;
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool is_ascii_digit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for anything not hex, including the eof sentinel of parse_ipv6, which ends that
// function's digit loop.
int hex_digit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input)
{
    // Reads up to eight 16-bit pieces with at most one "::" and an optional dotted IPv4 tail for
    // the last two pieces. compress records the piece index where "::" stood, and the pieces
    // parsed after it are moved to the end of the array afterwards.
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t pointer = 0;
    constexpr char32_t eof = 0xFFFFFFFF;
    // Past the end, at() returns a value beyond any code point, so lookahead never reads outside
    // the view.
    auto at = [&](std::size_t i) { return i < input.size() ? input[i] : eof; };

    // A leading colon is valid only as the start of "::".
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':')
            return std::nullopt;
        pointer += 2;
        compress = ++piece_index;
    }
    while (at(pointer) != eof) {
        if (piece_index == 8)
            return std::nullopt;
        if (at(pointer) == ':') {
            if (compress != -1)
                return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // Reads at most four hex digits per piece. A fifth digit stays unread and then fails the
        // separator check below.
        while (length < 4 && hex_digit(at(pointer)) >= 0) {
            value = value * 16 + hex_digit(at(pointer));
            ++pointer;
            ++length;
        }
        // A '.' means the digits just read began an IPv4 tail. The pointer rewinds over them so
        // they are reread as decimal. The tail fills two pieces, so piece_index may be at most 6.
        if (at(pointer) == '.') {
            if (length == 0)
                return std::nullopt;
            pointer -= length;
            if (piece_index > 6)
                return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != eof) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return std::nullopt;
                }
                if (!is_ascii_digit(at(pointer)))
                    return std::nullopt;
                while (is_ascii_digit(at(pointer))) {
                    const int number = static_cast<int>(at(pointer) - '0');
                    // A number that starts with 0 may have no further digits, so "01" is refused
                    // and "0" is accepted.
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255)
                        return std::nullopt;
                    ++pointer;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        // A colon after a piece must be followed by more text, so "1:" at the end fails.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == eof)
                return std::nullopt;
        } else if (at(pointer) != eof) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Moves the pieces written after "::" to the end. For "1::2", 1 lands in piece 0, compress is
    // 2 and 2 lands in piece 2; one swap moves it to piece 7, giving 1:0:0:0:0:0:0:2. Without
    // "::", all eight pieces must be present.
    if (compress != -1) {
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address)
{
    // The first longest run of two or more zero pieces is written as "::".
    int compress = -1;
    // Starting at 1 lets only runs of two or more zeros qualify, and the strict comparison keeps
    // the first of equal runs. For pieces 0,0,1,0,0,0,1,0 the run at index 3 wins and the text is
    // "0:0:1::1:0".
    int best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    bool ignore_zero = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0)
            continue;
        ignore_zero = false;
        if (compress == i) {
            // At index 0 both colons are written. Elsewhere the previous piece already ended with
            // one.
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        unsigned value = address[i];
        // Pieces are written in lower-case hex without leading zeros, and zero as "0".
        do {
            piece.insert(piece.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        out += piece;
        if (i != 7)
            out += ':';
    }
    return out;
}

// Punycode (RFC 3492) decoding, used only to check that an "xn--" label is
// well formed.
bool punycode_decode(std::string_view input, std::u32string& output)
{
    constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
    constexpr std::uint32_t max_value = 0xFFFFFFFF;
    // The decoder's starting state: the first inserted code point is at least 128, and bias begins
    // at 72.
    std::uint32_t n = 128, i = 0, bias = 72;
    std::size_t in = 0;
    // Everything before the last '-' is copied as basic code points. Without a '-', the whole
    // input is encoded digits.
    if (auto delimiter = input.rfind('-'); delimiter != std::string_view::npos) {
        for (std::size_t k = 0; k < delimiter; ++k)
            output += static_cast<unsigned char>(input[k]);
        in = delimiter + 1;
    }
    // Recomputes the bias after each decoded code point. delta is divided by damp for the first
    // code point and halved afterwards.
    auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / damp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((base - tmin) * tmax) / 2) {
            delta /= base - tmin;
            k += base;
        }
        return k + (base - tmin + 1) * delta / (delta + skew);
    };
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            // Input that ends in the middle of a variable-length number is malformed.
            if (in >= input.size())
                return false;
            const char c = input[in++];
            std::uint32_t digit;
            if (c >= 'a' && c <= 'z')
                digit = c - 'a';
            else if (c >= 'A' && c <= 'Z')
                digit = c - 'A';
            else if (c >= '0' && c <= '9')
                digit = c - '0' + 26;
            else
                return false;
            // These checks keep i and w within 32 bits; any overflow rejects the label instead of
            // wrapping.
            if (digit > (max_value - i) / w)
                return false;
            i += digit * w;
            const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
            // A digit below the threshold t ends the current number.
            if (digit < t)
                break;
            if (w > max_value / (base - t))
                return false;
            w *= base - t;
        }
        // i carries both the code point increase (i / points) and the insertion position (i %
        // points).
        const auto points = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > max_value - n)
            return false;
        n += i / points;
        i %= points;
        // Rejects values beyond the Unicode range and surrogates.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
            return false;
        output.insert(output.begin() + i, n);
        ++i;
    }
    return true;
}

// An "xn--" label must decode to a label that holds something beyond ASCII
// and no control characters; the full Unicode validity tables are not
// applied (see the header).
bool is_acceptable_ace_label(std::string_view label)
{
    std::u32string decoded;
    // substr(4) drops the "xn--" prefix. The label must decode to a non-empty string.
    if (!punycode_decode(label.substr(4), decoded) || decoded.empty())
        return false;
    bool beyond_ascii = false;
    for (char32_t c : decoded) {
        // Refuses C0 and C1 controls and upper-case ASCII letters. A label that decodes to plain
        // ASCII fails through beyond_ascii.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 'A' && c <= 'Z'))
            return false;
        beyond_ascii = beyond_ascii || c >= 0x80;
    }
    return beyond_ascii;
}

// Lower-cases ASCII and refuses any non-ASCII code point outright. It then screens each "xn--"
// label and rejects empty results and forbidden characters, so "Example.COM" becomes
// "example.com".
std::optional<std::string> domain_to_ascii(std::u32string_view domain)
{
    std::string ascii;
    for (char32_t c : domain) {
        if (c >= 0x80)
            return std::nullopt;
        ascii += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    for (std::string_view label : split_on_dots(ascii)) {
        if (label.starts_with("xn--") && !is_acceptable_ace_label(label))
            return std::nullopt;
    }
    if (ascii.empty())
        return std::nullopt;
    for (char c : ascii) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return ascii;
}

// Opaque hosts keep their case and any '%' text. Only forbidden host code points fail, and the
// rest is passed through the C0-control percent-encode set.
std::optional<std::string> parse_opaque_host(std::u32string_view input)
{
    std::string out;
    for (char32_t c : input) {
        if (is_forbidden_host_code_point(c))
            return std::nullopt;
        append_percent_encoded(out, c, PercentEncodeSet::c0_control);
    }
    return out;
}

} // namespace

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque)
{
    // The bracket test comes first, even for opaque hosts. A leading '[' needs a closing ']', and
    // only the text between them is parsed as IPv6.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return std::nullopt;
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        return "[" + serialize_ipv6(*address) + "]";
    }
    if (is_opaque)
        return parse_opaque_host(input);
    // Percent-decoding works on bytes, so the input is encoded to UTF-8, decoded, and read back as
    // code points. "%41.com" becomes "A.com" here and "a.com" in domain_to_ascii.
    const std::u32string domain = decode_utf8(percent_decode(encode_utf8(input)));
    auto ascii = domain_to_ascii(domain);
    if (!ascii)
        return std::nullopt;
    // Ending in a number commits the host to IPv4, so "1.2.3.4.5" fails instead of becoming a
    // domain.
    if (ends_in_a_number(*ascii))
        return parse_ipv4(*ascii);
    return ascii;
}

} // namespace norvek::config
