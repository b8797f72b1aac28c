/*
 * Tests for parse_envelope, which turns the JSON text of a page's call into an envelope, or into
 * an error string when the text does not fit. One test reads every member from a full document.
 * One shows that options may be absent, null, empty or hold null headers and still give the
 * defaults. A table of faulty texts checks that each is refused with an error naming the fault.
 */
#include "bridge/envelope.hpp"

#include <gtest/gtest.h>

using namespace norvek::bridge;

namespace {

TEST(Envelope, ReadsEveryMember)
{
    // The error callback 4294967295 is the largest u32, so the whole unsigned 32-bit range is
    // accepted; the header name is given in mixed case on purpose.
    auto envelope = parse_envelope(R"({"cmd":"plugin:app|name","callback":1,"error":4294967295,
        "payload":{"a":[1,2]},"options":{"headers":{"Norvek-Channel-Id":"7"},"customProtocolIpcBlocked":true},
        "invokeKey":"k"})");
    ASSERT_TRUE(envelope.has_value()) << envelope.error();
    EXPECT_EQ(envelope->command, "plugin:app|name");
    EXPECT_EQ(envelope->success_callback, 1u);
    EXPECT_EQ(envelope->error_callback, 4294967295u);
    EXPECT_EQ(envelope->payload, (Json{{"a", {1, 2}}}));
    // Header names are lowercased on the way in: "Norvek-Channel-Id" in the text is stored as
    // "norvek-channel-id", while the value "7" is kept as written.
    EXPECT_EQ(envelope->headers, (std::map<std::string, std::string>{{"norvek-channel-id", "7"}}));
    EXPECT_TRUE(envelope->scheme_blocked);
    EXPECT_EQ(envelope->invoke_key, "k");
}

TEST(Envelope, OptionsAreOptional)
{
    // The empty fragment leaves options out altogether, and the other three add it as null, as an
    // empty object, or with null headers; every one must decode exactly like the absent case.
    for (const char* options : {"", R"(,"options":null)", R"(,"options":{})", R"(,"options":{"headers":null})"}) {
        auto envelope = parse_envelope(
            std::string(R"({"cmd":"c","callback":0,"error":0,"payload":null,"invokeKey":"k")") + options + "}");
        ASSERT_TRUE(envelope.has_value()) << options << ": " << envelope.error();
        EXPECT_FALSE(envelope->scheme_blocked);
        EXPECT_TRUE(envelope->headers.empty());
        EXPECT_TRUE(envelope->payload.is_null());
    }
}

TEST(Envelope, RefusesWhatDoesNotParseWithTheReason)
{
    struct Case {
        const char* text;
        const char* reason; // a part of the error text
    };
    // Reasons are matched as substrings, so each case pins down only the part of the message that
    // names the fault; -1 and 4294967296 sit one step outside each end of the u32 range.
    const Case cases[] = {
        {"", "parse error"},
        {"{\"cmd\":", "parse error"},
        {"[1,2]", "invalid type: sequence"},
        {"\"text\"", "invalid type: string"},
        {R"({"callback":0,"error":0,"payload":1,"invokeKey":"k"})", "missing field `cmd`"},
        {R"({"cmd":5,"callback":0,"error":0,"payload":1,"invokeKey":"k"})",
         "invalid type: integer `5`, expected a string"},
        {R"({"cmd":"c","error":0,"payload":1,"invokeKey":"k"})", "missing field `callback`"},
        {R"({"cmd":"c","callback":-1,"error":0,"payload":1,"invokeKey":"k"})", "expected u32 for field `callback`"},
        {R"({"cmd":"c","callback":4294967296,"error":0,"payload":1,"invokeKey":"k"})", "expected u32"},
        {R"({"cmd":"c","callback":1.5,"error":0,"payload":1,"invokeKey":"k"})", "invalid type: floating point `1.5`"},
        {R"({"cmd":"c","callback":"1","error":0,"payload":1,"invokeKey":"k"})", "invalid type: string \"1\""},
        {R"({"cmd":"c","callback":0,"payload":1,"invokeKey":"k"})", "missing field `error`"},
        {R"({"cmd":"c","callback":0,"error":0,"invokeKey":"k"})", "missing field `payload`"},
        {R"({"cmd":"c","callback":0,"error":0,"payload":1})", "missing field `invokeKey`"},
        {R"({"cmd":"c","callback":0,"error":0,"payload":1,"invokeKey":null})", "invalid type: null"},
        {R"({"cmd":"c","callback":0,"error":0,"payload":1,"invokeKey":"k","options":[]})", "invalid type: sequence"},
        {R"({"cmd":"c","callback":0,"error":0,"payload":1,"invokeKey":"k","options":{"headers":{"a":1}}})",
         "invalid type: integer `1`, expected a string for header `a`"},
        {R"({"cmd":"c","callback":0,"error":0,"payload":1,"invokeKey":"k","options":{"customProtocolIpcBlocked":"yes"}})",
         "expected a boolean"},
    };
    for (const auto& c : cases) {
        auto envelope = parse_envelope(c.text);
        ASSERT_FALSE(envelope.has_value()) << c.text;
        // A find result of npos means the expected reason is missing from the error text, and the
        // message prints the whole error for comparison.
        EXPECT_NE(envelope.error().find(c.reason), std::string::npos) << c.text << " gave " << envelope.error();
    }
}

} // namespace
