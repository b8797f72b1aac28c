/*
 * Resolves per-user directories under the XDG base-directory rule. Each base comes from its XDG
 * variable when that holds an absolute path, and otherwise from the home directory plus a fixed
 * subpath. The home directory comes from HOME or from the user database. Application directories
 * append the identifier, and any error passes through unchanged. Nothing is created on disk, and
 * nothing is cached.
 */
#include "shell/path_resolver.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace norvek::shell {

namespace {

std::expected<std::filesystem::path, std::string> xdg_base(const char* variable, const char* fallback_below_home)
{
    // An unset variable, an empty value and a relative value all fall through to the home
    // directory. For example, XDG_CONFIG_HOME=conf with HOME=/home/u gives /home/u/.config.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    // A relative value is ignored as the XDG rule says.
    auto home = PathResolver::home_dir();
    // The error from home_dir is returned as it is.
    if (!home)
        return home;
    return *home / fallback_below_home;
}

std::expected<std::filesystem::path, std::string> below(std::expected<std::filesystem::path, std::string> base,
                                                        const std::string& name)
{
    // A failed base yields the same error; no application directory is made from it.
    if (!base)
        return base;
    return *base / name;
}

} // namespace

std::expected<std::filesystem::path, std::string> PathResolver::home_dir()
{
    // An empty HOME is treated as unset.
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::filesystem::path(home);

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it gives no limit; the buffer then falls back to 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A lookup error, no entry for the uid, or an empty home field all end in the error below.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] != '\0')
        return std::filesystem::path(result->pw_dir);
    return std::unexpected("no home directory");
}

std::expected<std::filesystem::path, std::string> PathResolver::config_base_dir()
{
    return xdg_base("XDG_CONFIG_HOME", ".config");
}

std::expected<std::filesystem::path, std::string> PathResolver::data_base_dir()
{
    return xdg_base("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> PathResolver::cache_base_dir()
{
    return xdg_base("XDG_CACHE_HOME", ".cache");
}

std::expected<std::filesystem::path, std::string> PathResolver::app_config_dir() const
{
    return below(config_base_dir(), m_identifier);
}

std::expected<std::filesystem::path, std::string> PathResolver::app_data_dir() const
{
    return below(data_base_dir(), m_identifier);
}

std::expected<std::filesystem::path, std::string> PathResolver::app_cache_dir() const
{
    return below(cache_base_dir(), m_identifier);
}

} // namespace norvek::shell
