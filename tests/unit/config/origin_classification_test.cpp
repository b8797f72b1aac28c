/*
 * Checks classify_origin on a parsed page URL and a parsed application URL. A page is local when
 * it has the application's scheme, host and effective port. It is also local when it uses the
 * custom content scheme with the host exactly "localhost", at any port. Every other page is
 * remote. That includes another scheme or port, a subdomain or parent domain, a trailing-dot host,
 * an opaque URL, a blob URL wrapping the application origin, and a file URL. Both URLs go through
 * parse_url first, so the verdict is taken on normalised hosts and ports.
 */
#include "config/origin_classification.hpp"

#include <string>

#include <gtest/gtest.h>

namespace norvek::config {
namespace {

// One table row: the application URL both sides are compared to, the page URL, and the expected
// kind.
struct ClassifyCase {
    std::string application_url;
    std::string page_url;
    OriginKind expected;
};

class OriginClassification : public testing::TestWithParam<ClassifyCase> {};

TEST_P(OriginClassification, LocalOnlyForTheApplicationOriginAndTheShellsOwnContent)
{
    const ClassifyCase& c = GetParam();
    // The same parser that produces Url values for classify_origin is used here. So case folding,
    // default-port removal and numeric-host forms are already resolved before the comparison.
    auto application = parse_url(c.application_url);
    auto page = parse_url(c.page_url);
    // Both application constants must always parse. Only the page assertion prints the input,
    // since that is the side that varies.
    ASSERT_TRUE(application.has_value());
    ASSERT_TRUE(page.has_value()) << c.page_url;
    EXPECT_EQ(classify_origin(*page, *application), c.expected) << c.page_url;
}

// This HTTPS application uses the default port, so a page with an explicit ":443" still counts as
// local.
constexpr const char* dashboard = "https://dashboard.norvek.com/";
// This plain-HTTP loopback application has an explicit port. A page must repeat that exact port,
// and "localhost" or "[::1]" do not stand in for the IPv4 address.
constexpr const char* loopback = "http://127.0.0.1:47801/";
constexpr OriginKind local = OriginKind::local;
constexpr OriginKind remote = OriginKind::remote;

// Rows that differ from a local row in one respect pin each part of the rule. For example, an
// upper-case "LOCALHOST" under the custom scheme is remote, because that scheme is not special and
// keeps host case. Likewise "0x7f.0.0.1:47801" is local because the parser rewrites it to
// 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Table, OriginClassification,
                         testing::Values(ClassifyCase{dashboard, "https://dashboard.norvek.com/", local},
                                         ClassifyCase{dashboard, "https://dashboard.norvek.com/any/path?x=1#y", local},
                                         ClassifyCase{dashboard, "HTTPS://DASHBOARD.NORVEK.COM:443", local},
                                         // The userinfo is not part of the origin: this page is on the dashboard host.
                                         ClassifyCase{dashboard, "https://evil.example@dashboard.norvek.com/", local},
                                         ClassifyCase{dashboard, "http://dashboard.norvek.com/", remote},
                                         ClassifyCase{dashboard, "https://dashboard.norvek.com:8443/", remote},
                                         ClassifyCase{dashboard, "https://a.dashboard.norvek.com/", remote},
                                         ClassifyCase{dashboard, "https://a.norvek.com/", remote},
                                         ClassifyCase{dashboard, "https://norvek.com/", remote},
                                         ClassifyCase{dashboard, "https://dashboard.norvek.com./", remote},
                                         ClassifyCase{dashboard, "https://dashboard.norvek.com.evil.example/", remote},
                                         ClassifyCase{dashboard, "https://dashboard.norvek.com@evil.example/", remote},
                                         ClassifyCase{dashboard, "norvek://localhost/", local},
                                         ClassifyCase{dashboard, "norvek://localhost:8080/index.html", local},
                                         ClassifyCase{dashboard, "norvek://LOCALHOST/", remote},
                                         ClassifyCase{dashboard, "norvek://other/", remote},
                                         ClassifyCase{dashboard, "norvek:localhost", remote},
                                         ClassifyCase{dashboard, "ipc://localhost/", remote},
                                         ClassifyCase{dashboard, "about:blank", remote},
                                         ClassifyCase{dashboard, "data:text/html,hi", remote},
                                         ClassifyCase{dashboard, "blob:https://dashboard.norvek.com/0f1e", remote},
                                         ClassifyCase{dashboard, "file:///home/user/dashboard.html", remote},
                                         ClassifyCase{loopback, "http://127.0.0.1:47801/page.html", local},
                                         ClassifyCase{loopback, "http://0x7f.0.0.1:47801/", local},
                                         ClassifyCase{loopback, "http://127.0.0.1:47802/", remote},
                                         ClassifyCase{loopback, "http://127.0.0.1/", remote},
                                         ClassifyCase{loopback, "https://127.0.0.1:47801/", remote},
                                         ClassifyCase{loopback, "http://localhost:47801/", remote},
                                         ClassifyCase{loopback, "http://[::1]:47801/", remote}));

} // namespace
} // namespace norvek::config
