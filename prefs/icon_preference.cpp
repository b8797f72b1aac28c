#include "prefs/icon_preference.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace norvek::prefs {

namespace {

constexpr const char* file_name = "icon.json";
constexpr const char* no_config_dir = "no app config dir";

// GLib's reader reports every failure (a directory in the file's place
// included) as a value; the standard streams would throw from inside.
std::optional<std::string> read_file(const std::filesystem::path& path)
{
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return std::nullopt;
    return std::string(contents, length);
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string random_suffix()
{
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return std::to_string(getpid());
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix;
    for (unsigned char byte : bytes) {
        suffix += digits[byte >> 4];
        suffix += digits[byte & 15];
    }
    return suffix;
}

// Writes the whole text to a new file beside the target and renames it over
// the target, so that a failed write never leaves the preference empty or
// half written: the previous file survives until the new one is complete.
std::expected<void, std::string> replace_file(const std::filesystem::path& target, std::string_view bytes)
{
    int fd = -1;
    std::filesystem::path temporary;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = target.parent_path() / ("." + target.filename().string() + "." + random_suffix());
        // 0666 reduced by the umask, as for a file made in place.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return std::unexpected(os_error_text(errno));
    }
    if (fd < 0)
        return std::unexpected(os_error_text(EEXIST));

    int failure = 0;
    if (!write_all(fd, bytes) || ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected(os_error_text(failure));
    }
    return {};
}

} // namespace

std::string os_error_text(int error_number)
{
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::optional<std::filesystem::path> icon_config_path_for(const shell::PathResolver& paths)
{
    auto directory = paths.app_config_dir();
    if (!directory)
        return std::nullopt;
    return *directory / file_name;
}

std::string load_icon_from(const std::optional<std::filesystem::path>& path)
{
    if (!path)
        return "default";
    auto text = read_file(*path);
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
        return "default";
    // The non-throwing parse rejects trailing garbage; of duplicate members the last one counts.
    auto document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return "default";
    auto icon = document.find("icon");
    if (icon == document.end() || !icon->is_string())
        return "default";
    return icon->get_ref<const std::string&>() == "terminal" ? "terminal" : "default";
}

std::expected<void, std::string> save_icon_to(const std::optional<std::filesystem::path>& path, std::string_view style)
{
    if (!path)
        return std::unexpected(no_config_dir);
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (error)
        return std::unexpected(os_error_text(error.value()));
    nlohmann::json document = {{"icon", std::string(style)}};
    // Compact, no newline: exactly {"icon":"terminal"}. Invalid UTF-8 in the
    // text is replaced rather than thrown on.
    const std::string bytes = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return replace_file(*path, bytes);
}

std::optional<std::filesystem::path> icon_config_path(const shell::AppHandle& app)
{
    return icon_config_path_for(app.paths());
}

std::string load_saved_icon(const shell::AppHandle& app)
{
    return load_icon_from(icon_config_path(app));
}

std::expected<void, std::string> save_icon(const shell::AppHandle& app, std::string_view style)
{
    return save_icon_to(icon_config_path(app), style);
}

} // namespace norvek::prefs
