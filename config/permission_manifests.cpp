/*
 * Builds the built-in permission manifests from a fixed table of service commands.
 * builtin_permission_manifests makes one manifest per table row through service_manifest, which
 * gives every command an "allow-" and a "deny-" permission and puts the allow permissions of
 * default commands into that service's default set. A separate "core" manifest has no permissions
 * of its own, only a default set that refers to other services' defaults. service_name maps a
 * manifest key back to the name its commands are called under.
 */
#include "config/permission_manifests.hpp"

namespace norvek::config {

namespace {

// One row of the command table: the manifest key and the command names as the service spells them,
// with underscores.
struct ServiceCommands {
    std::string_view key;
    // The commands in the service's default set, then those outside it, which
    // no page is granted.
    std::vector<std::string_view> in_default;
    std::vector<std::string_view> outside_default;
};

const std::vector<ServiceCommands>& service_commands()
{
    // The table is built once on the first call and kept for the program's lifetime; all its
    // string_views point at string literals, so the returned entries stay valid.
    static const std::vector<ServiceCommands> table = {
        {"core:app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version", "version"},
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}},
        {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {}},
        {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
        {"core:menu",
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
          "text"},
         {}},
        {"core:path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
         {}},
        {"core:resources", {"close"}, {}},
        {"core:tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
         {}},
        {"core:webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
        {"core:window",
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
          "title"},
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
        // The log service is declared but nothing refers to it and the shell
        // registers no such service.
        {"log", {"log"}, {}},
        {"notification",
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
          "register_listener", "remove_active", "request_permission", "show"},
         {}},
    };
    return table;
}

// Permission identifiers use hyphens where command names use underscores: "set_always_on_top"
// becomes "set-always-on-top".
std::string permission_suffix(std::string_view command)
{
    std::string suffix(command);
    for (char& c : suffix) {
        if (c == '_')
            c = '-';
    }
    return suffix;
}

PermissionManifest service_manifest(const ServiceCommands& service)
{
    PermissionManifest manifest;
    manifest.key = std::string(service.key);
    // Every service manifest gets a default set with an empty description; its sets map stays
    // empty.
    manifest.default_set = PermissionSet{"default", "", {}};
    auto add = [&](std::string_view command, bool in_default) {
        const std::string suffix = permission_suffix(command);
        const std::string allow = "allow-" + suffix;
        const std::string deny = "deny-" + suffix;
        // Each permission carries the original underscored command name: "remove_listener" yields
        // "allow-remove-listener", which allows "remove_listener", and "deny-remove-listener",
        // which lists it as denied.
        manifest.permissions[allow] = Permission{allow, {std::string(command)}, {}};
        manifest.permissions[deny] = Permission{deny, {}, {std::string(command)}};
        // Default members are allow identifiers in table order; deny permissions never enter a
        // default set.
        if (in_default)
            manifest.default_set->members.push_back(allow);
    };
    for (std::string_view command : service.in_default)
        add(command, true);
    // Commands outside the default still get both permissions; they just never join the default
    // set.
    for (std::string_view command : service.outside_default)
        add(command, false);
    return manifest;
}

} // namespace

PermissionManifests builtin_permission_manifests()
{
    PermissionManifests manifests;
    // The "core" manifest declares no permissions; its default set only refers to other manifests'
    // sets in "key:default" form.
    PermissionManifest core;
    core.key = "core";
    // Log and notification are absent from this list, so core's default set covers nine of the
    // eleven table services.
    core.default_set = PermissionSet{"default",
                                     "",
                                     {"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}};
    // emplace keeps the first entry for a key; every key here is distinct, giving core plus the
    // eleven table rows.
    manifests.emplace(core.key, std::move(core));
    for (const ServiceCommands& service : service_commands())
        manifests.emplace(std::string(service.key), service_manifest(service));
    return manifests;
}

// Only the "core:" prefix, colon included, is stripped, so "core:tray" gives "tray" while the bare
// key "core" stays "core".
std::string service_name(std::string_view manifest_key)
{
    constexpr std::string_view core_prefix = "core:";
    if (manifest_key.starts_with(core_prefix))
        return std::string(manifest_key.substr(core_prefix.size()));
    return std::string(manifest_key);
}

} // namespace norvek::config
