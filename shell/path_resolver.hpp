#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvek::shell {

// Per-user directories under the XDG base-directory rule, read from the
// environment at each call so that a changed environment is honoured.
class PathResolver {
public:
    explicit PathResolver(std::string identifier) : m_identifier(std::move(identifier)) {}

    // XDG_CONFIG_HOME when absolute, else the home directory joined with ".config".
    static std::expected<std::filesystem::path, std::string> config_base_dir();
    // XDG_DATA_HOME when absolute, else home/.local/share.
    static std::expected<std::filesystem::path, std::string> data_base_dir();
    // XDG_CACHE_HOME when absolute, else home/.cache.
    static std::expected<std::filesystem::path, std::string> cache_base_dir();
    // HOME when set and not empty, else the user database entry of the uid.
    static std::expected<std::filesystem::path, std::string> home_dir();

    // The application's own directories: the base joined with the identifier.
    std::expected<std::filesystem::path, std::string> app_config_dir() const;
    std::expected<std::filesystem::path, std::string> app_data_dir() const;
    std::expected<std::filesystem::path, std::string> app_cache_dir() const;

    const std::string& identifier() const { return m_identifier; }

private:
    std::string m_identifier;
};

} // namespace norvek::shell
