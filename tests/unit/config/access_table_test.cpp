/*
 * Pins the access table built from the built-in permission manifests against lists written out by
 * hand. granted_commands and ungranted_commands give the expected command names; the tests compare
 * them with the table's allow entries and the manifests' permissions. Further tests check how the
 * dashboard URL becomes a remote pattern, that bad settings fail the build, and that permission
 * references that are unknown or cyclic are refused.
 */
#include "config/access_control.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace norvek::config {
namespace {

constexpr const char* dashboard_url_under_test = "https://dashboard.norvek.com/";
constexpr const char* maker_domain_under_test = "norvek.com";

// The granted commands per service, as the access rules list them.
const std::map<std::string, std::vector<std::string>>& granted_commands()
{
    // Keyed by the service name as it appears in a command key, "plugin:" + service + "|" +
    // command. That is why notification has no "core:" prefix here.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "theme",
          "title"}},
        {"notification",
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
          "register_listener", "remove_active", "request_permission", "show"}},
    };
    return table;
}

// Commands that the manifests know but grant to nobody.
const std::map<std::string, std::vector<std::string>>& ungranted_commands()
{
    // Keyed by manifest name, unlike granted_commands. These commands must have permissions in
    // their manifests and no entry in the allow table.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"core:app",
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}},
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
        {"core:window",
         {"center",
          "close",
          "create",
          "destroy",
          "hide",
          "maximize",
          "minimize",
          "request_user_attention",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "toggle_maximize",
          "unmaximize",
          "unminimize"}},
    };
    return table;
}

// Permission identifiers spell commands with hyphens, so "shell_version" is looked up as
// "allow-shell-version" and "deny-shell-version".
std::string dashed(std::string command)
{
    for (char& c : command) {
        if (c == '_')
            c = '-';
    }
    return command;
}

// One grant written as the test compares it: origin or pattern, windows, web
// views, scope.
std::string describe(const Grant& grant)
{
    // A pattern source alone cannot tell local grants apart from each other, so windows, web views
    // and scope are printed too. For example "local windows=[main] webviews=" means the window
    // label glob main, no web view globs and no scope.
    std::string text = grant.origin == OriginKind::local ? "local" : "remote " + grant.pattern_source;
    text += " windows=";
    for (const LabelGlob& glob : grant.windows)
        text += "[" + glob.source() + "]";
    text += " webviews=";
    for (const LabelGlob& glob : grant.webviews)
        text += "[" + glob.source() + "]";
    if (grant.scope)
        text += " scope=" + std::to_string(*grant.scope);
    return text;
}

class AccessTableContent : public testing::Test {
protected:
    // Builds a fresh table for each test. A failed build is fatal in SetUp, so the test body does
    // not run against an empty table.
    void SetUp() override
    {
        auto built = AccessControl::build(dashboard_url_under_test, maker_domain_under_test);
        ASSERT_TRUE(built.has_value()) << built.error();
        m_access = std::move(*built);
    }

    AccessControl m_access;
};

TEST_F(AccessTableContent, AllowsExactlyTheGrantedCommandsWithTheirGrantsInOrder)
{
    // Every grant names only the main window, with no web view globs and no scope.
    const std::string local = "local windows=[main] webviews=";
    const std::string dashboard = "remote https://dashboard.norvek.com/* windows=[main] webviews=";
    const std::string subdomain = "remote https://*.norvek.com/* windows=[main] webviews=";

    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& [service, commands] : granted_commands()) {
        for (const std::string& command : commands) {
            const std::string key = "plugin:" + service + "|" + command;
            // Notification commands get three grants in the order local, dashboard pattern,
            // subdomain pattern; every other command gets only local.
            if (service == "notification")
                expected[key] = {local, dashboard, subdomain};
            else
                expected[key] = {local};
        }
    }
    std::map<std::string, std::vector<std::string>> actual;
    for (const auto& [key, grants] : m_access.table().allow) {
        for (const Grant& grant : grants)
            actual[key].push_back(describe(grant));
    }
    // Comparing whole maps catches both missing commands and extra ones, including any ungranted
    // command that reached the allow table.
    EXPECT_EQ(actual, expected);
    // The expected count is 88 core commands plus 16 notification commands. The core figure is 7
    // app, 4 event, 5 image, 22 menu, 8 path, 1 resources, 11 tray, 4 webview and 26 window.
    EXPECT_EQ(expected.size(), 104u); // the rule's own arithmetic: 88 core + 16 notification
}

TEST_F(AccessTableContent, HasNoDenialsScopesOrApplicationManifest)
{
    EXPECT_TRUE(m_access.table().deny.empty());
    EXPECT_TRUE(m_access.table().command_scopes.empty());
    EXPECT_TRUE(m_access.table().global_scopes.empty());
    EXPECT_FALSE(m_access.has_app_acl());
}

TEST_F(AccessTableContent, ManifestsDeclareAnAllowAndADenyPermissionPerCommand)
{
    const PermissionManifests& manifests = m_access.manifests();
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : manifests)
        keys.push_back(key);
    // The keys come back in sorted order because the manifests are iterated as a sorted map.
    EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                              "core:resources", "core:tray", "core:webview", "core:window", "log",
                                              "notification"}));

    // Every command a manifest knows: the granted ones, the ungranted ones and
    // the log service's own.
    std::map<std::string, std::vector<std::string>> known;
    for (const auto& [service, commands] : granted_commands())
        known[service == "notification" ? service : "core:" + service] = commands;
    for (const auto& [key, commands] : ungranted_commands())
        known[key].insert(known[key].end(), commands.begin(), commands.end());
    known["log"] = {"log"};

    std::size_t permission_count = 0;
    for (const auto& [key, manifest] : manifests) {
        permission_count += manifest.permissions.size();
        EXPECT_TRUE(manifest.sets.empty()) << key;
        ASSERT_TRUE(manifest.default_set.has_value()) << key;
        EXPECT_EQ(manifest.default_set->identifier, "default");
        // The core manifest has no commands of its own; its default set lists the nine core
        // defaults, in this order.
        if (key == "core") {
            EXPECT_TRUE(manifest.permissions.empty());
            EXPECT_EQ(manifest.default_set->members,
                      (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                                "core:webview:default", "core:app:default", "core:image:default",
                                                "core:resources:default", "core:menu:default", "core:tray:default"}));
            continue;
        }
        // Each known command needs exactly one allow and one deny permission, so a stray
        // permission changes the count.
        EXPECT_EQ(manifest.permissions.size(), 2 * known[key].size()) << key;
        for (const std::string& command : known[key]) {
            auto allow = manifest.permissions.find("allow-" + dashed(command));
            auto deny = manifest.permissions.find("deny-" + dashed(command));
            ASSERT_NE(allow, manifest.permissions.end()) << key << " " << command;
            ASSERT_NE(deny, manifest.permissions.end()) << key << " " << command;
            // Each permission covers exactly its one command and only in its own direction.
            EXPECT_EQ(allow->second.allowed_commands, std::vector<std::string>{command});
            EXPECT_TRUE(allow->second.denied_commands.empty());
            EXPECT_EQ(deny->second.denied_commands, std::vector<std::string>{command});
            EXPECT_TRUE(deny->second.allowed_commands.empty());
        }
    }
    // The total is twice the 176 known commands: 14 app, 4 event, 5 image, 22 menu, 8 path, 1
    // resources, 11 tray, 18 webview, 76 window, 1 log and 16 notification.
    EXPECT_EQ(permission_count, 352u);
    // These look permissions up by literal name, without going through dashed, for a granted
    // command in both directions.
    EXPECT_TRUE(manifests.at("core:app").permissions.contains("allow-register-listener"));
    EXPECT_TRUE(manifests.at("core:app").permissions.contains("deny-shell-version"));
}

TEST(AccessTableBuild, WorksForTheSettingsOfThisBuild)
{
    // The dashboard URL and maker's domain compiled into this build (a test
    // build may point them at loopback) still give the full table.
    auto built = AccessControl::build();
    ASSERT_TRUE(built.has_value()) << built.error();
    // Both the dashboard and the subdomain patterns must build, or the notification entries would
    // not all appear.
    EXPECT_EQ(built->table().allow.size(), 104u);
}

TEST(AccessTableBuild, TakesTheDashboardOriginFromTheDashboardUrl)
{
    struct Case {
        const char* dashboard_url;
        const char* expected_pattern;
        const char* page_on_dashboard_origin;
    };
    for (const Case& c : {
             Case{"https://Dashboard.Example.COM:443/x", "https://dashboard.example.com/*",
                  "https://dashboard.example.com/p"},
             Case{"http://127.0.0.1:47801/", "http://127.0.0.1:47801/*", "http://127.0.0.1:47801/page"},
             Case{"http://[::1]:47801/", "http://[\\:\\:1]:47801/*", "http://[::1]:47801/"},
         }) {
        auto built = AccessControl::build(c.dashboard_url, "example.com");
        ASSERT_TRUE(built.has_value()) << built.error();
        const auto& grants = built->table().allow.at("plugin:notification|notify");
        // Index 1 is the dashboard pattern and index 2 the subdomain pattern, following the order
        // local, dashboard, subdomain.
        ASSERT_EQ(grants.size(), 3u);
        EXPECT_EQ(grants[1].pattern_source, c.expected_pattern);
        EXPECT_EQ(grants[2].pattern_source, "https://*.example.com/*");
        const auto page = parse_url(c.page_on_dashboard_origin);
        ASSERT_TRUE(page.has_value());
        // The pattern must also match a page on that origin, not only be spelled as expected.
        EXPECT_TRUE(grants[1].pattern->matches(*page)) << c.page_on_dashboard_origin;
    }
}

TEST(AccessTableBuild, FailsWholeOnBadSettings)
{
    struct Case {
        const char* dashboard_url;
        const char* maker_domain;
    };
    for (const Case& c : {
             // A dashboard URL that does not parse or has no host, and a maker domain that is
             // empty or holds a space or a path, each make the whole build fail.
             Case{"not a url", "norvek.com"},
             Case{"about:blank", "norvek.com"},
             Case{"https://dashboard.norvek.com/", ""},
             Case{"https://dashboard.norvek.com/", "bad domain"},
             Case{"https://dashboard.norvek.com/", "norvek.com/extra"},
         }) {
        EXPECT_FALSE(AccessControl::build(c.dashboard_url, c.maker_domain).has_value())
            << c.dashboard_url << " " << c.maker_domain;
    }
}

TEST(AccessTableResolution, RefusesUnknownAndCyclicReferences)
{
    PermissionManifests manifests = builtin_permission_manifests();
    PermissionManifest looping;
    looping.key = "looping";
    // The default set of this manifest refers to itself, which makes a cycle.
    looping.default_set = PermissionSet{"default", "", {"looping:default"}};
    manifests.emplace(looping.key, looping);

    // These are, in order: an unknown permission in a known manifest, an unknown manifest, a name
    // with no manifest prefix, an unknown permission in the notification manifest, and the
    // self-referencing manifest. Each one, placed in an otherwise identical capability, must make
    // resolution fail.
    for (const char* reference :
         {"core:nothing", "unknown:default", "allow-notify", "notification:allow-nothing", "looping"}) {
        Capability capability{"broken", {"main"}, {}, true, {}, {reference}};
        EXPECT_FALSE(resolve_access_table(manifests, {capability}).has_value()) << reference;
    }
}

} // namespace
} // namespace norvek::config
