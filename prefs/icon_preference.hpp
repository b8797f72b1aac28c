#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/application.hpp"

namespace norvek::prefs {

// The saved icon style lives in icon.json in the application's configuration
// directory. Nothing of it is kept in memory: every read goes to the file.

std::optional<std::filesystem::path> icon_config_path(const shell::AppHandle& app);
// Always "default" or "terminal"; every failure reads as "default".
std::string load_saved_icon(const shell::AppHandle& app);
// Stores the given text; fails with "no app config dir" or the system's error text.
std::expected<void, std::string> save_icon(const shell::AppHandle& app, std::string_view style);

// The same routines on a resolved location, for callers without an application.
std::optional<std::filesystem::path> icon_config_path_for(const shell::PathResolver& paths);
std::string load_icon_from(const std::optional<std::filesystem::path>& path);
std::expected<void, std::string> save_icon_to(const std::optional<std::filesystem::path>& path, std::string_view style);

// "<system description> (os error N)".
std::string os_error_text(int error_number);

} // namespace norvek::prefs
