/*
 * Checks the application context that is assembled at build time: product identity, the single
 * main window, icon file names, the parsed package version and the decoded default window icon. It
 * also checks that the context does not change with configuration environment variables, and how
 * semantic version text is parsed and written back.
 */
#include "config/app_settings.hpp"

#include <gtest/gtest.h>

#include "config/embedded_images.hpp"

using namespace norvek::config;

TEST(AppContext, HoldsTheCompiledInIdentityWindowAndImages)
{
    auto context = build_app_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    const AppSettings& settings = context->settings;

    EXPECT_EQ(settings.product_name, "Norvek");
    EXPECT_EQ(settings.version, "1.0.0");
    EXPECT_EQ(settings.identifier, "com.norvek.app");
    // The application URL against which pages count as local is the dashboard.
    EXPECT_EQ(settings.dev_url, dashboard_url());

    ASSERT_EQ(settings.windows.size(), 1u);
    const WindowSettings& main = settings.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Norvek");
    EXPECT_EQ(main.url, dashboard_url());
    EXPECT_EQ(main.width, 1200);
    EXPECT_EQ(main.height, 800);
    EXPECT_TRUE(main.create);
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);
    // Web data persists between runs and the inspector is available.
    EXPECT_FALSE(main.incognito);
    EXPECT_TRUE(main.devtools);
    EXPECT_FALSE(main.zoom_hotkeys_enabled);

    EXPECT_EQ(settings.icon_files,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));

    EXPECT_EQ(context->package.name, "Norvek");
    EXPECT_EQ(to_string(context->package.version), "1.0.0");
    EXPECT_EQ(context->package.version.major, 1u);
    EXPECT_TRUE(context->package.version.pre_release.empty());
    EXPECT_TRUE(context->package.version.build_metadata.empty());

    EXPECT_EQ(context->default_window_icon.width, 32);
    EXPECT_EQ(context->default_window_icon.height, 32);
    // The context holds the same pixels that default_window_icon decodes.
    EXPECT_EQ(context->default_window_icon.rgba, default_window_icon().rgba);
    EXPECT_FALSE(context->access.has_app_acl());
}

TEST(AppContext, ReadsNoConfigurationFromTheEnvironment)
{
    // Only the preference store reads XDG_CONFIG_HOME and HOME; the context
    // is the same whatever they hold.
    auto before = build_app_context();
    // Both variables are overwritten, which is what the third argument 1 to setenv does. A context
    // that read either one would then differ from the context built before.
    setenv("XDG_CONFIG_HOME", "/nowhere", 1);
    setenv("HOME", "/nowhere", 1);
    auto after = build_app_context();
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(before->settings.windows.front().url, after->settings.windows.front().url);
    EXPECT_EQ(before->settings.identifier, after->settings.identifier);
}

TEST(SemanticVersion, ParsesTheStandardFormAndRefusesOthers)
{
    struct Case {
        const char* text;
        bool valid;
        const char* round_trip;
    };
    // Exactly three numeric parts are required, with no leading zero. Pre-release and build
    // metadata after "-" and "+" must survive the round trip.
    const Case cases[] = {
        {"1.0.0", true, "1.0.0"},
        {"10.20.30", true, "10.20.30"},
        {"1.0.0-beta.1+build.5", true, "1.0.0-beta.1+build.5"},
        {"1.0", false, ""},
        {"1.0.0.0", false, ""},
        {"01.0.0", false, ""},
        {"1.a.0", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        auto version = parse_semantic_version(c.text);
        EXPECT_EQ(version.has_value(), c.valid) << c.text;
        // Only versions that parse are written back; round_trip is unused for the invalid cases.
        if (version)
            EXPECT_EQ(to_string(*version), c.round_trip);
    }
}
