/*
 * Checks the decision that grants or refuses a bridge command for a calling page, window and web
 * view. One AccessControl, built from a fixed dashboard URL and maker domain, is shared by the
 * table-driven cases. calling_origin turns each page string into the origin description the
 * decision takes. Each case lists the grants it expects as "local" or as the remote pattern in the
 * table's order, and an empty list means refusal. The remaining tests cover a userinfo lookalike
 * and a moved-from object.
 */
#include "config/access_control.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/origin_classification.hpp"

namespace norvek::config {
namespace {

constexpr const char* dashboard_url_under_test = "https://dashboard.norvek.com/";
constexpr const char* maker_domain_under_test = "norvek.com";
constexpr const char* dashboard_pattern = "https://dashboard.norvek.com/*";
// The remote pattern that covers every subdomain of the maker domain.
constexpr const char* subdomain_pattern = "https://*.norvek.com/*";

const AccessControl& access()
{
    // Built once and shared by every test in the file. If building fails, the failure is recorded
    // and an empty AccessControl is used, so the cases then fail as refusals instead of crashing.
    static const AccessControl control = [] {
        auto built = AccessControl::build(dashboard_url_under_test, maker_domain_under_test);
        if (!built)
            ADD_FAILURE() << built.error();
        return built ? std::move(*built) : AccessControl();
    }();
    return control;
}

// How the bridge would describe the calling page: classified against the
// application URL, or (for "remote:" cases) taken as remote regardless, to
// reach the remote grants of the dashboard's own host.
CallingOrigin calling_origin(const std::string& page)
{
    // A page written as "remote:" plus a URL skips classification. This reaches the remote grants
    // for the dashboard's own host, which classification would otherwise call local.
    constexpr std::string_view forced = "remote:";
    if (page.starts_with(forced))
        return {OriginKind::remote, parse_url(page.substr(forced.size()))};
    auto url = parse_url(page);
    // Text that does not parse is treated as remote with no URL, so no pattern can match it.
    if (!url)
        return {OriginKind::remote, std::nullopt};
    const OriginKind kind = classify_origin(*url, *parse_url(dashboard_url_under_test));
    // The URL is kept only for remote pages, because remote grants are matched by pattern and
    // local ones are not.
    return {kind, kind == OriginKind::remote ? url : std::nullopt};
}

struct DecideCase {
    std::string page;
    std::string key;
    std::string window;
    // An empty list stands for a refused command.
    std::vector<std::string> grants; // "local" or the pattern of each remote grant, in order
    // Defaults to "main", so most cases vary only the window label.
    std::string webview = "main";
};

std::vector<std::string> describe(const std::vector<Grant>& grants)
{
    std::vector<std::string> out;
    for (const Grant& grant : grants)
        out.push_back(grant.origin == OriginKind::local ? "local" : grant.pattern_source);
    return out;
}

class Decide : public testing::TestWithParam<DecideCase> {};

TEST_P(Decide, GrantsWhatTheTableAllowsThisPage)
{
    const DecideCase& c = GetParam();
    const auto grants = access().decide(c.key, c.window, c.webview, calling_origin(c.page));
    EXPECT_EQ(describe(grants), c.grants) << c.page << " " << c.key << " in " << c.window;
}

// The query and fragment show that a page counts as the dashboard whatever follows the host.
const std::string dashboard = "https://dashboard.norvek.com/app?x=1#top";
const std::string subdomain = "https://status.norvek.com/";
const std::vector<std::string> refused;
const std::vector<std::string> local{"local"};
const std::vector<std::string> by_subdomain{subdomain_pattern};
const std::vector<std::string> both_patterns{dashboard_pattern, subdomain_pattern};

// The command key is matched exactly. A missing command, an extra segment, a change of case, a
// trailing space, a key without a prefix and an empty key are all refused.
INSTANTIATE_TEST_SUITE_P(LocalPages, Decide,
                         testing::Values(DecideCase{dashboard, "plugin:notification|notify", "main", local},
                                         DecideCase{dashboard, "plugin:window|title", "main", local},
                                         DecideCase{dashboard, "plugin:event|listen", "main", local},
                                         DecideCase{dashboard, "plugin:app|shell_version", "main", local},
                                         DecideCase{"norvek://localhost/index.html", "plugin:path|join", "main", local},
                                         // Known to the manifests but in no default set.
                                         DecideCase{dashboard, "plugin:window|close", "main", refused},
                                         DecideCase{dashboard, "plugin:window|set_title", "main", refused},
                                         DecideCase{dashboard, "plugin:app|app_hide", "main", refused},
                                         DecideCase{dashboard, "plugin:webview|print", "main", refused},
                                         DecideCase{dashboard, "plugin:log|log", "main", refused},
                                         DecideCase{dashboard, "plugin:fs|read_file", "main", refused},
                                         DecideCase{dashboard, "plugin:window", "main", refused},
                                         DecideCase{dashboard, "plugin:notification|notify|extra", "main", refused},
                                         DecideCase{dashboard, "plugin:Window|title", "main", refused},
                                         DecideCase{dashboard, "plugin:window|title ", "main", refused},
                                         DecideCase{dashboard, "get_app_icon", "main", refused},
                                         DecideCase{dashboard, "", "main", refused},
                                         // Only a window labelled exactly "main" is granted; the
                                         // web view's label counts only through web view patterns,
                                         // of which there are none.
                                         DecideCase{dashboard, "plugin:notification|notify", "Main", refused},
                                         DecideCase{dashboard, "plugin:notification|notify", "main2", refused},
                                         DecideCase{dashboard, "plugin:notification|notify", "", refused},
                                         DecideCase{dashboard, "plugin:window|title", "other", refused, "main"},
                                         DecideCase{dashboard, "plugin:window|title", "main", local, "other"}));

// Only notification commands have remote grants. A subdomain at any depth, including one under the
// dashboard host, matches only the subdomain pattern. The forced-remote dashboard page matches
// both patterns, in the order dashboard then subdomain. Another port, plain http, the bare maker
// domain and lookalike hosts match neither.
INSTANTIATE_TEST_SUITE_P(
    RemotePages, Decide,
    testing::Values(
        DecideCase{subdomain, "plugin:notification|notify", "main", by_subdomain},
        DecideCase{subdomain, "plugin:notification|request_permission", "main", by_subdomain},
        DecideCase{"https://a.b.norvek.com/deep/path?q#h", "plugin:notification|show", "main", by_subdomain},
        DecideCase{"https://a.dashboard.norvek.com/", "plugin:notification|notify", "main", by_subdomain},
        DecideCase{subdomain, "plugin:window|title", "main", refused},
        DecideCase{subdomain, "plugin:event|listen", "main", refused},
        DecideCase{subdomain, "plugin:notification|notify", "Main", refused},
        DecideCase{"remote:https://dashboard.norvek.com/", "plugin:notification|notify", "main", both_patterns},
        DecideCase{"remote:https://dashboard.norvek.com/", "plugin:window|title", "main", refused},
        // The dashboard host on another port is remote and
        // matches neither pattern, as do other subdomain ports.
        DecideCase{"https://dashboard.norvek.com:8443/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://status.norvek.com:8443/", "plugin:notification|notify", "main", refused},
        DecideCase{"http://dashboard.norvek.com/", "plugin:notification|notify", "main", refused},
        DecideCase{"http://status.norvek.com/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://norvek.com/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://evilnorvek.com/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://dashboard.norvek.com.evil.example/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://dashboard.norvek.com@evil.example/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://other.example/", "plugin:notification|notify", "main", refused},
        DecideCase{"https://other.example/", "plugin:window|title", "main", refused},
        DecideCase{"not a url", "plugin:notification|notify", "main", refused}));

TEST(DecideLookalike, UserinfoBeforeTheDashboardHostIsTheDashboard)
{
    // "evil.example@" is userinfo: the page is on the dashboard host and is
    // treated exactly as the dashboard.
    const auto grants = access().decide("plugin:window|title", "main", "main",
                                        calling_origin("https://evil.example@dashboard.norvek.com/"));
    // The same local grant that the dashboard page itself receives.
    EXPECT_EQ(describe(grants), local);
}

TEST(DecideMovedFrom, RefusesInsteadOfCrashing)
{
    auto built = AccessControl::build(dashboard_url_under_test, maker_domain_under_test);
    ASSERT_TRUE(built.has_value());
    // After the move, the optional still holds the moved-from object, which must answer with an
    // empty list, while the new owner keeps the full table.
    AccessControl moved = std::move(*built);
    EXPECT_EQ(describe(moved.decide("plugin:window|title", "main", "main", {OriginKind::local, std::nullopt})), local);
    EXPECT_TRUE(built->decide("plugin:window|title", "main", "main", {OriginKind::local, std::nullopt}).empty());
}

} // namespace
} // namespace norvek::config
