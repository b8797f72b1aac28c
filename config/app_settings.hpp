#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "config/access_control.hpp"
#include "config/image.hpp"

namespace norvek::config {

// The product's values, fixed at build time. The dashboard URL and the maker's
// domain come from the CMake cache variables of the same names.
inline constexpr const char* product_name = "Norvek";
inline constexpr const char* product_version = "1.0.0";
inline constexpr const char* app_identifier = "com.norvek.app";
inline constexpr const char* main_window_label = "main";

std::string dashboard_url();
std::string maker_domain();

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;
};

std::optional<SemanticVersion> parse_semantic_version(const std::string& text);
std::string to_string(const SemanticVersion& version);

// The settings of one window as the shell creates it. Keys that only act on
// other desktops are not represented.
struct WindowSettings {
    std::string label = "main";
    std::string title;
    std::string url; // absolute, already validated by build_app_context
    int width = 800;
    int height = 600;
    bool create = true;
    bool visible = true;
    bool focus = true;
    bool resizable = true;
    bool decorations = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool incognito = false;
    bool devtools = true;
    bool zoom_hotkeys_enabled = false;
    bool javascript_disabled = false;
    bool drag_drop_enabled = true;
};

struct AppSettings {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    // The development URL doubles as the application URL against which a page
    // counts as local.
    std::string dev_url;
    std::string frontend_dist = "../www";
    std::vector<std::string> icon_files;
};

struct PackageIdentity {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

struct AppContext {
    AppSettings settings;
    PackageIdentity package;
    DecodedImage default_window_icon;
    AccessControl access;
};

// Assembles the fixed context. An error means a wrong constant in the build.
std::expected<AppContext, std::string> build_app_context();

} // namespace norvek::config
