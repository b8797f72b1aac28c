/*
 * Finds and binds the application-indicator shared library at run time. Each candidate name is
 * tried with dlopen in turn, and the loader error for each miss is gathered. The six functions the
 * tray uses are then looked up in the library that opened. The result, success or error, is
 * computed once and cached for the whole process.
 */
#include "shell/indicator_library.hpp"

#include <dlfcn.h>

#include <array>

namespace norvek::shell {

namespace {

// Names are tried in this order: the Ayatana library before the original, and the versioned soname
// before the bare development name.
constexpr std::array library_names{
    "libayatana-appindicator3.so.1",
    "libappindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so",
};

template <typename Function> bool resolve(void* handle, const char* name, Function& out)
{
    out = reinterpret_cast<Function>(dlsym(handle, name));
    return out != nullptr;
}

std::expected<IndicatorLibrary, std::string> load()
{
    std::string errors;
    void* handle = nullptr;
    // Each failed name adds a newline plus the loader's message, or the bare name when dlerror
    // gives none. Four misses give four lines.
    for (const char* name : library_names) {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
        const char* error = dlerror();
        errors += '\n';
        errors += error ? error : name;
    }
    if (!handle)
        return std::unexpected("Failed to load ayatana-appindicator3 or appindicator3 dynamic library" + errors);

    IndicatorLibrary library;
    // && stops at the first missing symbol, so the later fields stay null when the result is
    // incomplete.
    bool complete = resolve(handle, "app_indicator_new", library.create) &&
                    resolve(handle, "app_indicator_set_status", library.set_status) &&
                    resolve(handle, "app_indicator_set_menu", library.set_menu) &&
                    resolve(handle, "app_indicator_set_icon_theme_path", library.set_icon_theme_path) &&
                    resolve(handle, "app_indicator_set_icon_full", library.set_icon_full) &&
                    resolve(handle, "app_indicator_set_title", library.set_title);
    if (!complete)
        return std::unexpected("the application-indicator library lacks a function this program uses");
    return library;
}

} // namespace

std::expected<const IndicatorLibrary*, std::string> load_indicator_library()
{
    // Loaded once; the handle stays open for the life of the process.
    static const auto library = load();
    if (!library)
        return std::unexpected(library.error());
    return &*library;
}

} // namespace norvek::shell
