/*
 * Serves the "notification" bridge commands. handle routes by command name; notify decodes the
 * options argument with the duplicates the page's text held, turns the record into Notify
 * arguments, starts the session-bus delivery and replies null without waiting. The two permission
 * commands are answered at once, and notification_page_script prepares the page-side script.
 */
#include "bridge/notification_service.hpp"

#include "bridge/arguments.hpp"
#include "bridge/notification_delivery.hpp"
#include "bridge/duplicate_keys.hpp"
#include "bridge/notification_options.hpp"
#include "bridge/page/notification_js.hpp"
#include "config/app_settings.hpp"

namespace norvek::bridge {

namespace {

constexpr std::string_view platform_marker = "__NORVEK_IS_WINDOWS__";

// Computed on first use and kept for the process; /proc/self/exe is read once, with the product
// name as fallback.
const std::string& running_executable_name()
{
    static const std::string name = executable_file_name("/proc/self/exe", config::product_name);
    return name;
}

bool handle(shell::AppHandle& app, Invocation& invocation, ReplyHandle reply)
{
    if (invocation.command == "notify") {
        notify(app, invocation, std::move(reply));
        return true;
    }
    // No prompt exists on this desktop: notifications are always allowed.
    if (invocation.command == "request_permission") {
        reply.respond("granted");
        return true;
    }
    if (invocation.command == "is_permission_granted") {
        reply.respond(true);
        return true;
    }
    return false;
}

} // namespace

std::string notification_page_script()
{
    std::string script(page::notification_js);
    // Every occurrence is replaced; searching on from `at` is enough because "false" cannot
    // contain the marker.
    for (auto at = script.find(platform_marker); at != std::string::npos; at = script.find(platform_marker, at))
        script.replace(at, platform_marker.size(), "false");
    return script;
}

void notify(shell::AppHandle& app, const Invocation& invocation, ReplyHandle reply)
{
    auto options = json_argument(invocation, "notify", "options");
    if (!options) {
        reply.reject(options.error());
        return;
    }
    std::vector<DuplicateKey> repeated;
    // Without repeated_keys no duplicate check takes place. The pointers are made relative to
    // "/options", so the decoder's root pointer "" matches them.
    if (invocation.repeated_keys)
        repeated = duplicate_keys_below(invocation.repeated_keys(), "/options");
    auto record = decode_notification_options(*options, repeated);
    if (!record) {
        reply.reject(invalid_args("options", "notify", record.error()));
        return;
    }
    // The reply is sent regardless of whether the desktop shows the notification.
    deliver_notification(notify_arguments(*record, running_executable_name(), app.context().settings.product_name));
    reply.respond(nullptr);
}

Service notification_service()
{
    Service service;
    service.name = "notification";
    service.handle = handle;
    service.page_script = notification_page_script();
    service.initialise = [](shell::AppHandle&) -> std::expected<void, std::string> { return {}; };
    return service;
}

} // namespace norvek::bridge
