/*
 * Checks parse_url and the Url it returns. For each accepted input the test compares the
 * serialised href and the host, port and path fields. It also lists inputs that must be refused,
 * separates an empty query or fragment from an absent one, and feeds long and malformed bytes. The
 * table covers the normalisations that origin and pattern checks depend on. These are lower-casing
 * of special schemes and hosts, dropping of default ports, dot-segment removal, userinfo ending at
 * the last '@', backslash as a path separator, percent-decoding of hosts, numeric IPv4 forms and
 * IPv6 compression.
 */
#include "config/url.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace norvek::config {
namespace {

// The wider comparison with Node's URL parser lives in url_reference/; these
// cases pin what the access rules lean on.
struct ParseCase {
    std::string input;
    std::string href;
    std::string host;
    // The port is nullopt when none was written and also when the written port is the scheme's
    // default. So ":443" and ":0443" on https both give {}.
    std::optional<std::uint16_t> port;
    std::string path;
};

class UrlParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, GivesTheStandardSerialisation)
{
    const ParseCase& c = GetParam();
    auto url = parse_url(c.input);
    // ASSERT stops the row before url-> is dereferenced on a refusal.
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
}

// A default port is dropped only for its own scheme, which is why http on 443 keeps the port. An
// '@' inside the userinfo is percent-encoded as %40. "https:" without slashes is still read as a
// special URL with that host. A trailing dot stays in the host. An opaque URL such as about:blank
// has an empty host and keeps the rest as its path.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParse,
    testing::Values(
        ParseCase{"https://dashboard.norvek.com/", "https://dashboard.norvek.com/", "dashboard.norvek.com", {}, "/"},
        // Scheme and host lower-cased, default port dropped, dot segments resolved.
        ParseCase{"HTTPS://Dashboard.NORVEK.com:443/a/../b/./c",
                  "https://dashboard.norvek.com/b/c",
                  "dashboard.norvek.com",
                  {},
                  "/b/c"},
        ParseCase{
            "https://dashboard.norvek.com:0443", "https://dashboard.norvek.com/", "dashboard.norvek.com", {}, "/"},
        ParseCase{"https://dashboard.norvek.com:8443/x", "https://dashboard.norvek.com:8443/x", "dashboard.norvek.com",
                  8443, "/x"},
        ParseCase{"http://dashboard.norvek.com:443/", "http://dashboard.norvek.com:443/", "dashboard.norvek.com", 443,
                  "/"},
        // The userinfo ends at the last '@': the host is what follows it.
        ParseCase{"https://evil.example@dashboard.norvek.com/",
                  "https://evil.example@dashboard.norvek.com/",
                  "dashboard.norvek.com",
                  {},
                  "/"},
        ParseCase{"https://a@b@dashboard.norvek.com/",
                  "https://a%40b@dashboard.norvek.com/",
                  "dashboard.norvek.com",
                  {},
                  "/"},
        ParseCase{"https://dashboard.norvek.com@evil.example/",
                  "https://dashboard.norvek.com@evil.example/",
                  "evil.example",
                  {},
                  "/"},
        // A backslash ends the host of a special URL just as '/' does.
        ParseCase{"https://dashboard.norvek.com\\@evil.example/",
                  "https://dashboard.norvek.com/@evil.example/",
                  "dashboard.norvek.com",
                  {},
                  "/@evil.example/"},
        ParseCase{"https://dashboard.norvek.com%2eevil.example/",
                  "https://dashboard.norvek.com.evil.example/",
                  "dashboard.norvek.com.evil.example",
                  {},
                  "/"},
        ParseCase{" \t https://dash\nboard.norvek.com/\r\n ",
                  "https://dashboard.norvek.com/",
                  "dashboard.norvek.com",
                  {},
                  "/"},
        ParseCase{"https:dashboard.norvek.com", "https://dashboard.norvek.com/", "dashboard.norvek.com", {}, "/"},
        ParseCase{"http://0x7f.1:47801/", "http://127.0.0.1:47801/", "127.0.0.1", 47801, "/"},
        ParseCase{"http://[0:0::1]:47801/", "http://[::1]:47801/", "[::1]", 47801, "/"},
        ParseCase{"https://dashboard.norvek.com./", "https://dashboard.norvek.com./", "dashboard.norvek.com.", {}, "/"},
        ParseCase{"https://h/é?q= x#f g", "https://h/%C3%A9?q=%20x#f%20g", "h", {}, "/%C3%A9"},
        // The local content scheme is not special: its host keeps its case.
        ParseCase{"norvek://localhost/index.html", "norvek://localhost/index.html", "localhost", {}, "/index.html"},
        ParseCase{"norvek://LOCALHOST/", "norvek://LOCALHOST/", "LOCALHOST", {}, "/"},
        ParseCase{"about:blank", "about:blank", "", {}, "blank"},
        ParseCase{"file:///home/u/x.html", "file:///home/u/x.html", "", {}, "/home/u/x.html"}));

// The refused inputs include empty or blank input, relative or scheme-less references, an empty
// host, a port that is out of range or not numeric, forbidden host characters, an IPv4 form with a
// leading part above 255 or with five parts, malformed IPv6 and hosts that are not ASCII. Each
// must give nullopt rather than a partial Url.
TEST(UrlParseFailure, RefusesWhatTheStandardRefuses)
{
    for (const char* input : {
             "",
             "   ",
             "null",
             "/relative",
             "//dashboard.norvek.com/",
             "dashboard.norvek.com",
             "https://",
             "https://user@/",
             "https://dashboard.norvek.com:99999/",
             "https://dashboard.norvek.com:8a/",
             "http://a b/",
             "http://a<b/",
             "http://256.1/",
             "http://1.2.3.4.5/",
             "http://[1::2::3]/",
             "http://[::1/",
             "http://xn--a.com/",
             "https://\xff\xfe/",
             // Not ASCII after percent-decoding: refused rather than mapped.
             "https://dashboard.\xef\xbd\x8e\xef\xbd\x8f\xef\xbd\x92\xef\xbd\x96\xef\xbd\x85\xef\xbd\x8b.com/",
             "http://%E2%98%83.com/",
         }) {
        EXPECT_FALSE(parse_url(input).has_value()) << input;
    }
}

// has_query and has_fragment record whether the delimiter appeared, separately from the text that
// follows it. That is why href can round-trip "?#" exactly.
TEST(UrlParse, KeepsEmptyQueryAndFragmentApartFromAbsentOnes)
{
    auto with = parse_url("https://h/?#");
    ASSERT_TRUE(with.has_value());
    EXPECT_TRUE(with->has_query);
    EXPECT_TRUE(with->has_fragment);
    EXPECT_EQ(with->href(), "https://h/?#");

    auto without = parse_url("https://h/");
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->has_query);
    EXPECT_FALSE(without->has_fragment);
}

TEST(UrlParse, SurvivesHostileInput)
{
    // Bytes that are not UTF-8, control characters and very long parts give
    // an answer, not a crash.
    std::string long_path = "https://h/" + std::string(200000, 'a') + "?" + std::string(100000, '%');
    // The path is the leading '/' plus 200000 'a', which gives 200001. The run of '%' not followed
    // by hex digits must not make parsing fail.
    auto url = parse_url(long_path);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path.size(), 200001u);

    // The explicit length of 15 keeps the embedded NUL, which the path shows as %00. The invalid
    // bytes are replaced during parsing rather than refused.
    auto broken = parse_url(std::string("https://h/\xc3(\x80\0x", 15));
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->path, "/%EF%BF%BD(%EF%BF%BD%00x");
}

} // namespace
} // namespace norvek::config
