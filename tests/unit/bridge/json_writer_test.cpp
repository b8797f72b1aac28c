/*
 * Tests write_json by checking its output against the JSON library's own dump for values of every
 * kind. These include 64-bit extremes, negative zero, escapes, control characters, nested
 * containers and binary. Malformed UTF-8 is written with one replacement character for each
 * rejected byte, and the result must still parse. utf8_sequence_length reports the length of a
 * well-formed sequence at an offset, or 0.
 */
#include "bridge/json_writer.hpp"

#include <gtest/gtest.h>

using namespace norvek::bridge;

namespace {

// Writes into a fresh string so that each result compares directly with value.dump().
std::string written(const Json& value)
{
    std::string out;
    write_json(out, value);
    return out;
}

TEST(JsonWriter, WritesWhatTheLibraryWrites)
{
    // The set spans both 64-bit integer extremes, negative zero, very large and inexact floats,
    // every escape class, keys that need escaping and a binary value.
    const Json values[] = {
        nullptr,
        true,
        false,
        0,
        -9223372036854775807ll - 1,
        18446744073709551615ull,
        1.5,
        -0.0,
        1e300,
        0.1,
        "",
        "plain text",
        "quote \" backslash \\ slash / tab \t newline \n return \r",
        "controls \x01\x02\x1f\x7f \b \f",
        "unicode caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80 \xef\xbf\xbf",
        Json::array(),
        Json::object(),
        Json::array({1, "two", nullptr, Json::array({Json::object()}), 2.25}),
        Json{{"b", 1}, {"a", {{"nested", "x\"y"}}}, {"key \"quoted\"", Json::array()}},
        Json::binary({1, 2, 3}),
    };
    // Byte-for-byte equality with dump() means write_json can stand in for the library's
    // serializer without changing any output.
    for (const auto& value : values)
        EXPECT_EQ(written(value), value.dump()) << value.dump();
}

TEST(JsonWriter, WritesMalformedUtf8AsReplacementCharacters)
{
    // Each rejected byte turns into one replacement character, which is why the overlong,
    // surrogate and above-range cases give two, three and four of them.
    const std::pair<std::string, std::string> cases[] = {
        {"a\xff"
         "b",
         "\"a\xef\xbf\xbd"
         "b\""},
        {"\xc3", "\"\xef\xbf\xbd\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                                 // overlong '/'
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},                 // a surrogate
        {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}, // above U+10FFFF
    };
    for (const auto& [text, json] : cases) {
        std::string out = written(Json(text));
        EXPECT_EQ(out, json);
        // Besides matching the expected text, the output must be accepted by the library's own
        // parser.
        EXPECT_TRUE(Json::accept(out));
    }
}

TEST(JsonWriter, Utf8SequenceLengths)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"a", 1},    {"\xc3\xa9", 2}, {"\xe2\x80\xa8", 3}, {"\xf0\x9f\x98\x80", 4}, {"\x80", 0},
        {"\xc3", 0}, {"\xe2\x80", 0}, {"\xc1\xbf", 0},     {"\xe0\x80\x80", 0},
    };
    // The offset is 0 in every case; any sequence that the writer would replace reports length 0
    // instead of its byte count.
    for (const auto& [text, length] : cases)
        EXPECT_EQ(utf8_sequence_length(text, 0), length) << text;
}

} // namespace
