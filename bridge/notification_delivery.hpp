#pragma once

#include <glib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/notification_options.hpp"

namespace norvek::bridge {

// The eight arguments of one Notify call of the desktop notification server
// (org.freedesktop.Notifications).
struct NotifyArguments {
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // Every hint this program sends is a string.
    std::vector<std::pair<std::string, std::string>> hints;
    std::int32_t expire_timeout = -1;

    bool operator==(const NotifyArguments&) const = default;
};

// What the desktop is asked to show for a record: the title (or the product
// name) as summary, the body, the icon (or the executable's name) as
// application icon, and the sound as the only hint. Nothing is ever replaced,
// and the server picks how long it stays.
NotifyArguments notify_arguments(const NotificationOptions& record, std::string_view executable_name,
                                 std::string_view product_name);

// The arguments as the method's parameter tuple "(susssasa{sv}i)", a floating
// reference. D-Bus strings cannot hold U+0000 or invalid UTF-8: such bytes are
// shown as U+FFFD.
GVariant* notify_parameters(const NotifyArguments& arguments);

// The file name of the program behind `executable_link` (the running
// executable by default); `fallback` when it cannot be read, is empty or is
// not valid UTF-8.
std::string executable_file_name(const std::filesystem::path& executable_link, std::string_view fallback);

// Sends one Notify call over the shared session-bus connection and returns at
// once; the outcome, whether shown, refused or unanswered, is dropped. Runs on
// the user-interface thread.
void deliver_notification(const NotifyArguments& arguments);

} // namespace norvek::bridge
