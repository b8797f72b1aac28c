/*
 * Writes JSON text by hand for speed on long strings, appending to a buffer the caller owns.
 * write_json reserves room from a recursive size estimate and hands off to write_value, which
 * recurses through objects and arrays and sends every string and key through write_string.
 * write_string copies runs of bytes that need no change in one append and checks non-ASCII bytes
 * with utf8_sequence_length. Floating point values and the remaining types fall back to the
 * library's own writer.
 */
#include "bridge/json_writer.hpp"

#include <charconv>

#include "bridge/string_escapes.hpp"

namespace norvek::bridge {

namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd";

} // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    // low and high bound only the second byte. They narrow for the leads whose second byte decides
    // overlong forms, surrogates or values past U+10FFFF: E0 80 80 fails because 0x80 < 0xa0, and
    // F4 90 80 80 fails because 0x90 > 0x8f.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else {
        // Continuation bytes 0x80-0xbf, the overlong leads 0xc0 and 0xc1, and 0xf5 and above can
        // never start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed; this check also keeps the
    // reads below inside the view.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    }
    return length;
}

namespace {

void write_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t run = 0; // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        // A byte of 0x80 or more that starts a well-formed sequence is kept as it is. Otherwise
        // only this one byte is consumed, so in C3 28 the "(" is still checked and written on its
        // own.
        if (c >= 0x80) {
            if (std::size_t length = utf8_sequence_length(text, i)) {
                i += length;
                continue;
            }
        }
        // Flushes the pending run before writing the escape, then starts a new run just after this
        // byte.
        out.append(text.substr(run, i - run));
        if (std::string_view escape = short_escape(c); !escape.empty())
            out += escape;
        else if (c == '\b')
            out += "\\b";
        else if (c == '\f')
            out += "\\f";
        else if (c < 0x20)
            append_unicode_escape(out, c);
        else
            out += replacement;
        ++i;
        run = i;
    }
    out.append(text.substr(run));
    out += '"';
}

template <typename Number> void write_integer(std::string& out, Number number)
{
    // 24 characters hold any 64-bit integer; the longest form is 20 characters, counting a minus
    // sign.
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, end);
}

// About the length of the value's JSON text, for one allocation up front:
// long strings are what large replies are made of, and growing a buffer of
// many megabytes step by step copies it more than once.
std::size_t estimated_size(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        // The +2 counts the quotes. Escapes are not counted, so a string that needs them can
        // outgrow the estimate.
        return value.get_ref<const std::string&>().size() + 2;
    case Json::value_t::object: {
        std::size_t size = 2;
        for (const auto& [key, member] : value.items())
            size += key.size() + 4 + estimated_size(member);
        return size;
    }
    case Json::value_t::array: {
        std::size_t size = 2;
        for (const auto& element : value)
            size += 1 + estimated_size(element);
        return size;
    }
    default:
        // Numbers, booleans and null get a flat guess.
        return 8;
    }
}

void write_value(std::string& out, const Json& value);

} // namespace

void write_json(std::string& out, const Json& value)
{
    // The estimate is added to what the buffer already holds, because the writer appends rather
    // than replacing.
    out.reserve(out.size() + estimated_size(value) + 16);
    write_value(out, value);
}

namespace {

void write_value(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        write_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            write_string(out, key);
            out += ':';
            write_value(out, member);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            write_value(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::number_integer:
        write_integer(out, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        write_integer(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::null:
        out += "null";
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    // Floating point numbers and the rest: the library's own form.
    default:
        // An indent of -1 gives compact text, false keeps non-ASCII characters as UTF-8, and
        // replace writes U+FFFD for invalid UTF-8 instead of throwing.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

} // namespace

} // namespace norvek::bridge
