/*
 * Checks UrlPattern in three ways: against the two access-rule patterns, against how components
 * left out of a pattern are treated, and against parse_constructor_string's split of a pattern
 * string into components. Each match test compiles a pattern, parses a URL with parse_url and
 * calls matches on the parsed Url. Because of that, normalisation such as host case and the
 * default port happens before matching. The compile tests require a rejection with a message that
 * names the reason. A final test makes sure matching stays correct on a host of thousands of
 * labels and a path of half a million characters.
 */
#include "config/url_pattern.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "config/url_pattern_constructor.hpp"

namespace norvek::config {
namespace {

// The wider comparison with an independent implementation of the standard
// lives in url_reference/; these cases pin the two patterns of the access
// rules and the matcher's limits.
constexpr const char* dashboard_pattern = "https://dashboard.norvek.com/*";
// The wildcard must fill at least one label before the fixed suffix. So "a.b.c." passes, but the
// bare domain, and a host merely ending in the same letters, fail.
constexpr const char* subdomain_pattern = "https://*.norvek.com/*";

// One URL and the verdicts expected from the dashboard pattern and the subdomain pattern.
struct MatchCase {
    std::string url;
    bool dashboard;
    bool subdomain;
};

class AccessPatterns : public testing::TestWithParam<MatchCase> {};

TEST_P(AccessPatterns, MatchOnlyHttpsPagesOfTheirHostsOnTheDefaultPort)
{
    const MatchCase& c = GetParam();
    // Both patterns are compiled again for each row. A compile failure stops the row and prints
    // the message.
    auto dashboard = UrlPattern::compile(dashboard_pattern);
    auto subdomain = UrlPattern::compile(subdomain_pattern);
    ASSERT_TRUE(dashboard.has_value()) << dashboard.error();
    ASSERT_TRUE(subdomain.has_value()) << subdomain.error();
    auto url = parse_url(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(dashboard->matches(*url), c.dashboard) << c.url;
    EXPECT_EQ(subdomain->matches(*url), c.subdomain) << c.url;
}

// ":443" on https is dropped by the parser, so that row matches. A userinfo ahead of '@' is not
// part of the host, which is why the "evil.example@" row still matches.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessPatterns,
    testing::Values(
        MatchCase{"https://dashboard.norvek.com/", true, true}, MatchCase{"https://dashboard.norvek.com", true, true},
        MatchCase{"https://dashboard.norvek.com/app/page?x=1#top", true, true},
        MatchCase{"https://DASHBOARD.norvek.com:443/", true, true},
        MatchCase{"https://evil.example@dashboard.norvek.com/", true, true},
        MatchCase{"https://a.norvek.com/", false, true}, MatchCase{"https://a.b.c.norvek.com/x", false, true},
        MatchCase{"https://a.dashboard.norvek.com/", false, true},
        // Another port, another scheme, the bare domain and
        // look-alike hosts match neither.
        MatchCase{"https://dashboard.norvek.com:8443/", false, false},
        MatchCase{"https://a.norvek.com:8443/", false, false}, MatchCase{"http://dashboard.norvek.com/", false, false},
        MatchCase{"http://a.norvek.com/", false, false}, MatchCase{"wss://a.norvek.com/", false, false},
        MatchCase{"https://norvek.com/", false, false}, MatchCase{"https://evilnorvek.com/", false, false},
        MatchCase{"https://dashboard.norvek.com.evil.example/", false, false},
        MatchCase{"https://dashboard.norvek.com@evil.example/", false, false},
        MatchCase{"https://norvek.com.evil.example/", false, false},
        MatchCase{"https://dashboard.norvek.com./", false, false}, MatchCase{"norvek://localhost/", false, false}));

TEST(UrlPatternDefaults, LeaveSearchHashAndPathOpenUnlessPinned)
{
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    };
    // The rows show which components stay open. A pattern that ends at the host, or at the first
    // '/', accepts any path, search and hash. Writing a search pins the search but leaves the hash
    // open. ":sub" fills exactly one host label. ":x+" needs one or more further segments.
    // "{/:x}?" makes the whole group optional.
    for (const Case& c : {
             Case{"https://h.example", "https://h.example/any/path?q#f", true},
             Case{"https://h.example/", "https://h.example/any/path?q#f", true},
             Case{"https://h.example/app/*", "https://h.example/app/x?q", true},
             Case{"https://h.example/app/*", "https://h.example/other", false},
             Case{"https://h.example/x?q=1", "https://h.example/x?q=1#f", true},
             Case{"https://h.example/x?q=1", "https://h.example/x?q=2", false},
             // After a wildcard '?' is its modifier, not the start of the search.
             Case{"https://h.example/*?q=1", "https://h.example/x?q=1", false},
             Case{"https://h.example/*#top", "https://h.example/x#top", true},
             Case{"https://h.example/*#top", "https://h.example/x#bottom", false},
             Case{"https://h.example:8443/*", "https://h.example:8443/", true},
             Case{"https://h.example:443/*", "https://h.example/", true},
             Case{"http://127.0.0.1:47801/*", "http://127.0.0.1:47801/index.html", true},
             Case{"http://127.0.0.1:47801/*", "http://127.0.0.1:47802/", false},
             Case{"https://:sub.h.example/*", "https://a.h.example/", true},
             Case{"https://:sub.h.example/*", "https://a.b.h.example/", false},
             Case{"https://h.example/a/:x+", "https://h.example/a/b/c", true},
             Case{"https://h.example/a/:x+", "https://h.example/a", false},
             Case{"https://h.example/a{/:x}?", "https://h.example/a", true},
         }) {
        auto pattern = UrlPattern::compile(c.pattern);
        ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error();
        auto url = parse_url(c.url);
        ASSERT_TRUE(url.has_value()) << c.url;
        EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " vs " << c.url;
    }
}

TEST(UrlPatternConstructorString, SplitsIntoComponents)
{
    struct Case {
        const char* input;
        // std::optional separates a component that was never written (nullopt, written {} in the
        // rows) from one given as empty text.
        std::optional<std::string> protocol, hostname, port, pathname, search, hash;
    };
    // In the "h#f" row, writing a later component fills the skipped path with "/" and the search
    // with an empty string. A pattern in the scheme, such as "http{s}?", is kept as its pattern
    // text. The escaped colons inside brackets stay in the hostname, so only the ':' after ']'
    // starts the port.
    for (const Case& c : {
             Case{"https://dashboard.norvek.com/*", "https", "dashboard.norvek.com", "", "/*", {}, {}},
             // A host without a port gets an empty port component.
             Case{"https://*.norvek.com", "https", "*.norvek.com", "", {}, {}, {}},
             Case{"https://h:8443/p?q#f", "https", "h", "8443", "/p", "q", "f"},
             Case{"https://h#f", "https", "h", "", "/", "", "f"},
             Case{"http{s}?://h/*", "http{s}?", "h", "", "/*", {}, {}},
             Case{"https://[\\:\\:1]:8/x", "https", "[\\:\\:1]", "8", "/x", {}, {}},
         }) {
        auto init = parse_constructor_string(c.input);
        ASSERT_TRUE(init.has_value()) << c.input;
        EXPECT_EQ(init->protocol, c.protocol) << c.input;
        EXPECT_EQ(init->hostname, c.hostname) << c.input;
        EXPECT_EQ(init->port, c.port) << c.input;
        EXPECT_EQ(init->pathname, c.pathname) << c.input;
        EXPECT_EQ(init->search, c.search) << c.input;
        EXPECT_EQ(init->hash, c.hash) << c.input;
    }
}

TEST(UrlPatternCompile, RefusesWhatItCannotMatchExactly)
{
    struct Case {
        const char* pattern;
        const char* error_part;
    };
    // Each row gives a pattern and a fragment that must appear in the error text.
    // Regular-expression groups and alternation are refused as unsupported. An unclosed group or a
    // bare ':' is malformed. A repeated name, a missing scheme, a space in the scheme and a port
    // above 65535 each have a message of their own.
    for (const Case& c : {
             Case{"https://h.example/:id(\\d+)", "not supported"},
             Case{"https://(a|b).example/*", "not supported"},
             Case{"https://h.example/(", "malformed"},
             Case{"https://h.example/:", "malformed"},
             Case{"https://h.example/:a/:a", "used twice"},
             Case{"/relative/*", "names no scheme"},
             Case{"ht tp://h/*", "not a valid scheme"},
             Case{"https://h.example:99999/*", "not a valid port"},
         }) {
        auto pattern = UrlPattern::compile(c.pattern);
        ASSERT_FALSE(pattern.has_value()) << c.pattern;
        // Only a substring is checked, so the wording around the reason can change without
        // breaking the test.
        EXPECT_NE(pattern.error().find(c.error_part), std::string::npos) << pattern.error();
    }
}

TEST(UrlPatternMatch, HandlesLongUrls)
{
    auto pattern = UrlPattern::compile(subdomain_pattern);
    ASSERT_TRUE(pattern.has_value());
    // 2000 rounds of "a." give a 4000-character run of labels ahead of the fixed suffix. The path
    // is 500,000 'x' characters, and both wildcards of the subdomain pattern must still produce a
    // match.
    std::string host;
    for (int i = 0; i < 2000; ++i)
        host += "a.";
    auto url = parse_url("https://" + host + "norvek.com/" + std::string(500000, 'x'));
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(pattern->matches(*url));
}

} // namespace
} // namespace norvek::config
