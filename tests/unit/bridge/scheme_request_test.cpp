/*
 * Tests the request side of the custom scheme. parse_request_head checks the headers in a fixed
 * order and reports only the first failure. command_from_path percent-decodes the path into a
 * command name, and parse_request_body decodes the body according to the media type the head
 * settled on. The response builders are checked for status, reason, content type, body and
 * cross-origin headers, and classify_method for how it maps HTTP methods. Each failing request is
 * one valid header set with only the named headers changed or removed.
 */
#include "bridge/scheme_request.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace norvek::bridge;

namespace {

// A header set that passes every check. Keys are lower case, matching how headers_with and
// head_for address them. The error callback is 4294967295, the largest 32-bit unsigned value and
// so the top of the accepted range.
HeaderMap good_headers()
{
    return {
        {"content-type", "application/json"}, {"norvek-invoke-key", "0123456789abcdefghij"},
        {"origin", "http://127.0.0.1:47801"}, {"norvek-callback", "12"},
        {"norvek-error", "4294967295"},
    };
}

// Headers as the page sent them, with changes: a value replaces, nullopt removes.
HeaderMap headers_with(std::initializer_list<std::pair<std::string, std::optional<std::string>>> changes)
{
    HeaderMap headers = good_headers();
    // Changes apply in order, so a later entry for the same name overrides an earlier one.
    for (const auto& [name, value] : changes) {
        if (value)
            headers[name] = *value;
        else
            headers.erase(name);
    }
    return headers;
}

TEST(SchemeRequestHead, ChecksInOrderAndTheFirstFailureIsTheMessage)
{
    struct Case {
        const char* name;
        HeaderMap headers;
        const char* message;
    };
    // Callback ids accept only plain decimal digits that fit in 32 bits, so 4294967296, a sign, a
    // trailing blank, hex and the empty string are all rejected as not numeric. Control bytes and
    // bytes above ASCII fail earlier, with the "must be a string" message. The Origin must be an
    // absolute URL, so "null" and "/path" both fail.
    const Case cases[] = {
        {"content type that is not a media type", headers_with({{"content-type", "json"}}), "unknown content type"},
        {"content type with a bad parameter", headers_with({{"content-type", "application/json; charset"}}),
         "unknown content type"},
        // The content type is checked before the key.
        {"bad content type and no key", headers_with({{"content-type", "/"}, {"norvek-invoke-key", std::nullopt}}),
         "unknown content type"},
        {"no key", headers_with({{"norvek-invoke-key", std::nullopt}}), "missing Norvek-Invoke-Key header"},
        {"key with a byte above ASCII", headers_with({{"norvek-invoke-key", "abc\xc3\xa9"}}),
         "Norvek-Invoke-Key header value must be a string"},
        // The key is checked before the Origin.
        {"no key, no origin", headers_with({{"norvek-invoke-key", std::nullopt}, {"origin", std::nullopt}}),
         "missing Norvek-Invoke-Key header"},
        {"no origin", headers_with({{"origin", std::nullopt}}), "missing Origin header"},
        {"origin with a control byte", headers_with({{"origin", "http://a\x01"}}),
         "Origin header value must be a string"},
        {"origin that is not a URL", headers_with({{"origin", "null"}}), "Origin header is not a valid URL"},
        {"origin that is relative", headers_with({{"origin", "/path"}}), "Origin header is not a valid URL"},
        // The Origin is checked before the callbacks.
        {"bad origin, no callback", headers_with({{"origin", "null"}, {"norvek-callback", std::nullopt}}),
         "Origin header is not a valid URL"},
        {"no success callback", headers_with({{"norvek-callback", std::nullopt}}), "missing Norvek-Callback header"},
        {"success callback with a control byte", headers_with({{"norvek-callback", "1\x7f"}}),
         "Norvek-Callback header value must be a string"},
        {"success callback one above 32 bits", headers_with({{"norvek-callback", "4294967296"}}),
         "Norvek-Callback header value must be a numeric string"},
        {"negative success callback", headers_with({{"norvek-callback", "-1"}}),
         "Norvek-Callback header value must be a numeric string"},
        {"success callback with a sign", headers_with({{"norvek-callback", "+1"}}),
         "Norvek-Callback header value must be a numeric string"},
        {"success callback with a blank", headers_with({{"norvek-callback", "1 "}}),
         "Norvek-Callback header value must be a numeric string"},
        {"empty success callback", headers_with({{"norvek-callback", ""}}),
         "Norvek-Callback header value must be a numeric string"},
        {"hex success callback", headers_with({{"norvek-callback", "0x10"}}),
         "Norvek-Callback header value must be a numeric string"},
        // The success callback is checked before the error callback.
        {"both callbacks bad", headers_with({{"norvek-callback", "x"}, {"norvek-error", std::nullopt}}),
         "Norvek-Callback header value must be a numeric string"},
        {"no error callback", headers_with({{"norvek-error", std::nullopt}}), "missing Norvek-Error header"},
        {"error callback one above 32 bits", headers_with({{"norvek-error", "4294967296"}}),
         "Norvek-Error header value must be a numeric string"},
        {"error callback with a byte above ASCII", headers_with({{"norvek-error", "\xff"}}),
         "Norvek-Error header value must be a string"},
    };
    // The path is valid in every case, so the error can only come from the headers.
    for (const auto& c : cases) {
        auto head = parse_request_head("/test_echo", c.headers);
        ASSERT_FALSE(head.has_value()) << c.name;
        EXPECT_EQ(head.error(), c.message) << c.name;
    }
}

TEST(SchemeRequestHead, ReadsAGoodRequest)
{
    // The leading slash is dropped and the rest is percent-decoded, so %3A and %7C become ':' and
    // '|'.
    auto head = parse_request_head("/plugin%3Aapp%7Cname", good_headers());
    ASSERT_TRUE(head.has_value()) << head.error();
    EXPECT_EQ(head->command, "plugin:app|name");
    EXPECT_EQ(head->media_type, "application/json");
    EXPECT_EQ(head->invoke_key, "0123456789abcdefghij");
    EXPECT_EQ(head->origin, "http://127.0.0.1:47801");
    EXPECT_EQ(head->success_callback, 12u);
    EXPECT_EQ(head->error_callback, 4294967295u);

    // Content-Type is the one header that may be missing. Without it the media type defaults to
    // application/octet-stream, so the body is then read as raw bytes.
    auto without_type = parse_request_head("/x", headers_with({{"content-type", std::nullopt}}));
    ASSERT_TRUE(without_type.has_value());
    EXPECT_EQ(without_type->media_type, "application/octet-stream");

    // Surrounding blanks and parameters are stripped and the type is lower-cased, so the body
    // reader sees just application/json.
    auto with_parameters =
        parse_request_head("/x", headers_with({{"content-type", " Application/JSON ; charset=\"utf-8\""}}));
    ASSERT_TRUE(with_parameters.has_value()) << with_parameters.error();
    EXPECT_EQ(with_parameters->media_type, "application/json");
}

TEST(SchemeRequestPath, IsPercentDecodedWithBadUtf8Replaced)
{
    // A bad byte or a cut-off sequence becomes the UTF-8 replacement character instead of causing
    // an error. A "%" without two hex digits after it is kept as is. An encoded slash decodes to
    // "/" like any other byte. An empty path and "/" both give an empty command.
    const std::pair<const char*, const char*> cases[] = {
        {"/test_echo", "test_echo"},
        {"/plugin%3Anotification%7Cnotify", "plugin:notification|notify"},
        {"/caf%C3%A9", "caf\xc3\xa9"},
        {"/bad%FFbyte", "bad\xef\xbf\xbd"
                        "byte"},
        {"/half%C3", "half\xef\xbf\xbd"},
        {"/100%", "100%"},
        {"/a%2Fb", "a/b"},
        {"", ""},
        {"/", ""},
    };
    for (const auto& [path, command] : cases)
        EXPECT_EQ(command_from_path(path), command) << path;
}

TEST(SchemeRequestBody, IsReadByTheMediaType)
{
    // Builds the head through the real parser so the body is read with the normalised media type.
    // The dereference assumes the type is accepted.
    auto head_for = [](const char* type) {
        HeaderMap headers = good_headers();
        headers["content-type"] = type;
        return *parse_request_head("/x", headers);
    };
    auto as_bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };

    auto raw = parse_request_body(head_for("application/octet-stream"), Bytes{0, 1, 255});
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(std::get<Bytes>(*raw), (Bytes{0, 1, 255}));

    // An empty JSON body counts as an empty object rather than a parse error.
    auto empty_json = parse_request_body(head_for("application/json"), {});
    ASSERT_TRUE(empty_json.has_value());
    EXPECT_EQ(std::get<Json>(*empty_json), Json::object());

    auto json = parse_request_body(head_for("application/json"), as_bytes(R"({"a":[1,"x"]})"));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(std::get<Json>(*json), (Json{{"a", {1, "x"}}}));

    auto bad_json = parse_request_body(head_for("application/json"), as_bytes("{\"a\":"));
    ASSERT_FALSE(bad_json.has_value());
    EXPECT_NE(bad_json.error().find("parse error"), std::string::npos) << bad_json.error();

    // Other media types are refused, and the message quotes the full Content-Type value with its
    // parameters, as the multipart case shows.
    auto text = parse_request_body(head_for("text/plain"), as_bytes("hello"));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), "content type text/plain is not implemented");

    auto form = parse_request_body(head_for("multipart/form-data; boundary=x"), as_bytes("--x--"));
    ASSERT_FALSE(form.has_value());
    EXPECT_EQ(form.error(), "content type multipart/form-data; boundary=x is not implemented");
}

// Returns the value of the first header whose name matches exactly, case included, or nullopt if
// there is none.
std::optional<std::string> header(const SchemeResponse& response, std::string_view name)
{
    for (const auto& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

TEST(SchemeResponses, CarryStatusReasonTypeAndTheCrossOriginHeaders)
{
    struct Case {
        const char* name;
        SchemeResponse response;
        unsigned status;
        std::string content_type;
        std::string body;
        std::optional<std::string> marker;
    };
    // The Norvek-Response marker appears only on replies, and its value is the reply kind. An
    // error reply still has status 200 and sends its message as a JSON string. Bytes bodies go out
    // as application/octet-stream. With the third Reply field set, the Json string "[1]" is sent
    // as its raw text rather than quoted.
    const Case cases[] = {
        {"options", options_response(), 200, "text/plain", "", std::nullopt},
        {"other method", method_not_allowed_response(), 405, "text/plain", "only POST and OPTIONS are allowed",
         std::nullopt},
        {"failed check", failure_response("missing Origin header"), 500, "text/plain", "missing Origin header",
         std::nullopt},
        {"json success", reply_response({Reply::Kind::ok, Json{{"a", 1}}}), 200, "application/json", R"({"a":1})",
         "ok"},
        {"bytes success", reply_response({Reply::Kind::ok, Bytes{'h', 'i'}}), 200, "application/octet-stream", "hi",
         "ok"},
        {"kept json", reply_response({Reply::Kind::ok, Json("[1]"), true}), 200, "application/json", "[1]", "ok"},
        {"error", reply_response({Reply::Kind::error, Json("Command nope not found")}), 200, "application/json",
         "\"Command nope not found\"", "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.response.status, c.status);
        EXPECT_FALSE(c.response.reason.empty());
        EXPECT_EQ(c.response.content_type, c.content_type);
        EXPECT_EQ(header(c.response, "Content-Type"), c.content_type);
        EXPECT_EQ(header(c.response, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header(c.response, "Access-Control-Expose-Headers"), "Norvek-Response");
        EXPECT_EQ(c.response.body_view(), c.body);
        EXPECT_EQ(header(c.response, "Norvek-Response"), c.marker);
    }
    // The preflight answer allows any request header, which covers the custom Norvek headers the
    // page sends.
    EXPECT_EQ(header(options_response(), "Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(classify_method("POST"), SchemeMethod::post);
    EXPECT_EQ(classify_method("OPTIONS"), SchemeMethod::options);
    // Method matching is exact and case-sensitive, so lower-case post, the empty string and every
    // other method map to other.
    for (const char* method : {"GET", "HEAD", "PUT", "post", ""})
        EXPECT_EQ(classify_method(method), SchemeMethod::other) << method;
}

} // namespace
