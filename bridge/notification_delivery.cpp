/*
 * Prepares a desktop notification call. notify_arguments maps a notification record to the
 * arguments of the freedesktop Notify method, and notify_parameters packs them into a GVariant of
 * that method's signature, passing each string through dbus_text first. executable_file_name reads
 * a program file name from a symlink, with a fallback.
 */
#include "bridge/notification_delivery.hpp"

#include <system_error>

namespace norvek::bridge {

namespace {

std::string dbus_text(std::string_view text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    // A NUL would end the C string that g_variant_new receives, and it also fails g_utf8_validate
    // when an explicit length is given. Each NUL therefore becomes the same three-byte replacement
    // sequence that the JSON writer uses.
    for (char c : text) {
        if (c == '\0')
            cleaned += "\xEF\xBF\xBD";
        else
            cleaned += c;
    }
    if (g_utf8_validate(cleaned.data(), static_cast<gssize>(cleaned.size()), nullptr))
        return cleaned;
    // g_utf8_make_valid replaces invalid sequences. Its copy is freed on leaving scope, after the
    // returned string has been built from it.
    g_autofree gchar* valid = g_utf8_make_valid(cleaned.data(), static_cast<gssize>(cleaned.size()));
    return valid;
}

} // namespace

NotifyArguments notify_arguments(const NotificationOptions& record, std::string_view executable_name,
                                 std::string_view product_name)
{
    NotifyArguments arguments;
    arguments.app_name = std::string(executable_name);
    // A replaces_id of 0 asks for a new notification rather than replacing an existing one, and
    // the -1 below leaves the timeout to the server.
    arguments.replaces_id = 0;
    // A missing icon falls back to the executable name, and a missing title falls back to the
    // product name.
    arguments.app_icon = record.icon.value_or(std::string(executable_name));
    arguments.summary = record.title.value_or(std::string(product_name));
    arguments.body = record.body.value_or("");
    if (record.sound)
        arguments.hints.emplace_back("sound-name", *record.sound);
    arguments.expire_timeout = -1;
    return arguments;
}

GVariant* notify_parameters(const NotifyArguments& arguments)
{
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const std::string& action : arguments.actions)
        g_variant_builder_add(&actions, "s", dbus_text(action).c_str());

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : arguments.hints)
        g_variant_builder_add(&hints, "{sv}", dbus_text(name).c_str(), g_variant_new_string(dbus_text(value).c_str()));

    return g_variant_new("(susssasa{sv}i)", dbus_text(arguments.app_name).c_str(), arguments.replaces_id,
                         dbus_text(arguments.app_icon).c_str(), dbus_text(arguments.summary).c_str(),
                         dbus_text(arguments.body).c_str(), &actions, &hints, arguments.expire_timeout);
}

std::string executable_file_name(const std::filesystem::path& executable_link, std::string_view fallback)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(executable_link, error);
    if (error)
        return std::string(fallback);
    std::string name = target.filename().string();
    // The kernel marks a program whose file was replaced or removed while it
    // runs (an upgrade, for one); the name is still the program's.
    static constexpr std::string_view deleted = " (deleted)";
    // For example, "app (deleted)" becomes "app".
    if (name.ends_with(deleted))
        name.resize(name.size() - deleted.size());
    // An empty or non-UTF-8 name falls back, just as an unreadable link does.
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return std::string(fallback);
    return name;
}

} // namespace norvek::bridge
