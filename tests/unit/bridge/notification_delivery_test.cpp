/*
 * Tests how notification options become the arguments of a desktop notify call. notify_arguments
 * maps a NotificationOptions record, an executable name and a product name into NotifyArguments.
 * notify_parameters packs those into a GVariant tuple of type (susssasa{sv}i).
 * executable_file_name reads a link to the program's file to get its name, with a fallback. Of the
 * record's members, only title, body, icon and sound change the arguments.
 */
#include "bridge/notification_delivery.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using norvek::bridge::executable_file_name;
using norvek::bridge::NotificationOptions;
using norvek::bridge::notify_arguments;
using norvek::bridge::notify_parameters;
using norvek::bridge::NotifyArguments;

namespace {

// Lets a lambda set just the members one case cares about, leaving the rest of the record at its
// defaults.
NotificationOptions record(std::function<void(NotificationOptions&)> fill)
{
    NotificationOptions options;
    fill(options);
    return options;
}

TEST(NotifyArguments, FollowTheRecord)
{
    struct Case {
        const char* name;
        NotificationOptions record;
        const char* product_name;
        // Fields follow the tuple (susssasa{sv}i): the executable name, 0, the icon, the summary,
        // the body, an empty string list, the hints and -1.
        NotifyArguments expected;
    };
    const Case cases[] = {
        {"empty record: product name as summary, executable as icon",
         {},
         "Norvek",
         {"norvek", 0, "norvek", "Norvek", "", {}, {}, -1}},
        {"title and body",
         record([](auto& o) {
             // The title becomes the summary in place of the product name, and the body is passed
             // through as given.
             o.title = "Build finished";
             o.body = "All green";
         }),
         "Norvek",
         {"norvek", 0, "norvek", "Build finished", "All green", {}, {}, -1}},
        {"an empty title is still the title",
         record([](auto& o) { o.title = ""; }),
         "Norvek",
         {"norvek", 0, "norvek", "", "", {}, {}, -1}},
        {"icon passes through unchanged",
         record([](auto& o) { o.icon = "/usr/share/icons/x y.png"; }),
         "Norvek",
         {"norvek", 0, "/usr/share/icons/x y.png", "Norvek", "", {}, {}, -1}},
        {"sound is the only hint",
         record([](auto& o) { o.sound = "message-new-instant"; }),
         "Norvek",
         {"norvek", 0, "norvek", "Norvek", "", {}, {{"sound-name", "message-new-instant"}}, -1}},
        {"no product name: empty summary", {}, "", {"norvek", 0, "norvek", "", "", {}, {}, -1}},
        {"members without an effect here change nothing",
         record([](auto& o) {
             // None of these members reach the arguments; even id 42 leaves the second field at 0.
             o.id = 42;
             o.summary = "not the summary";
             o.large_body = "large";
             o.large_icon = "large-icon";
             o.silent = true;
             o.ongoing = true;
             o.inbox_lines = {"a"};
             o.attachments = {{"a", "https://x/"}};
             o.schedule = norvek::bridge::ScheduleAt{"2025-01-01T00:00Z"};
         }),
         "Norvek",
         {"norvek", 0, "norvek", "Norvek", "", {}, {}, -1}},
    };
    // The executable name "norvek" fills the first field, and also the icon whenever the record
    // has none.
    for (const Case& c : cases)
        EXPECT_EQ(notify_arguments(c.record, "norvek", c.product_name), c.expected) << c.name;
}

TEST(NotifyArguments, BecomeTheMethodsParameterTuple)
{
    struct Case {
        const char* name;
        NotifyArguments arguments;
        const char* printed;
    };
    const Case cases[] = {
        {"no hints",
         {"norvek", 0, "norvek", "Norvek", "", {}, {}, -1},
         "('norvek', uint32 0, 'norvek', 'Norvek', '', @as [], @a{sv} {}, -1)"},
        {"sound hint",
         {"norvek", 0, "dialog-information", "T", "B", {}, {{"sound-name", "bell"}}, -1},
         "('norvek', uint32 0, 'dialog-information', 'T', 'B', @as [], {'sound-name': <'bell'>}, -1)"},
        {"U+0000 cannot travel: shown as U+FFFD",
         {"norvek", 0, "norvek", std::string("a\0b", 3), "", {}, {}, -1},
         "('norvek', uint32 0, 'norvek', 'a\xEF\xBF\xBD"
         "b', '', @as [], @a{sv} {}, -1)"},
        {"text that is not UTF-8: shown as U+FFFD",
         {"norvek", 0, "norvek", "T", "x\xFFy", {}, {}, -1},
         "('norvek', uint32 0, 'norvek', 'T', 'x\xEF\xBF\xBDy', @as [], @a{sv} {}, -1)"},
    };
    for (const Case& c : cases) {
        // g_variant_ref_sink claims the reference whether or not it is floating, so the
        // g_variant_unref below balances it.
        GVariant* parameters = g_variant_ref_sink(notify_parameters(c.arguments));
        EXPECT_STREQ(g_variant_get_type_string(parameters), "(susssasa{sv}i)") << c.name;
        // Printing with type annotations gives uint32 for the 0 and @as / @a{sv} prefixes on empty
        // containers, so the check sees the exact types.
        g_autofree gchar* printed = g_variant_print(parameters, TRUE);
        EXPECT_STREQ(printed, c.printed) << c.name;
        g_variant_unref(parameters);
    }
}

TEST(ExecutableFileName, IsTheProgramsFileNameOrTheFallback)
{
    // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable buffer that lives
    // as long as the call.
    std::string pattern = (fs::temp_directory_path() / "norvek-exe-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    struct Case {
        const char* name;
        const char* target; // nullptr: no link at all
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "/opt/norvek/bin/norvek", "norvek"},
        {"renamed copy", "/home/user/Norvek Beta", "Norvek Beta"},
        {"replaced while running", "/usr/bin/norvek (deleted)", "norvek"},
        {"not UTF-8", "/usr/bin/norvek-\xFF", "Norvek"},
        {"no link", nullptr, "Norvek"},
    };
    // Each case gets its own link name; the case with no target creates nothing, and the missing
    // path must give the fallback.
    int index = 0;
    for (const Case& c : cases) {
        const fs::path link = dir / ("exe" + std::to_string(index++));
        // Link targets need not exist, since only the target text is read: a " (deleted)" suffix
        // is dropped, while a non-UTF-8 name and a missing link both give the fallback "Norvek".
        if (c.target)
            fs::create_symlink(c.target, link);
        EXPECT_EQ(executable_file_name(link, "Norvek"), c.expected) << c.name;
    }
    // The running test program itself.
    EXPECT_EQ(executable_file_name("/proc/self/exe", "Norvek"), "unit_bridge");
    // Removing the directory deletes the links only, not whatever their targets name.
    fs::remove_all(dir);
}

} // namespace
