#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <string>

namespace norvek::shell {

// The application-indicator library, loaded at run time so that one build
// runs on desktops with either the Ayatana or the original library.
struct IndicatorLibrary {
    using New = GObject* (*)(const char* id, const char* icon_name, int category);
    using SetStatus = void (*)(GObject*, int status);
    using SetMenu = void (*)(GObject*, GtkMenu*);
    using SetIconThemePath = void (*)(GObject*, const char* path);
    using SetIconFull = void (*)(GObject*, const char* icon_name, const char* description);
    using SetTitle = void (*)(GObject*, const char* title);

    New create = nullptr;
    SetStatus set_status = nullptr;
    SetMenu set_menu = nullptr;
    SetIconThemePath set_icon_theme_path = nullptr;
    SetIconFull set_icon_full = nullptr;
    SetTitle set_title = nullptr;

    static constexpr int category_application_status = 0;
    static constexpr int status_passive = 0;
    static constexpr int status_active = 1;
};

// Loads the library once, trying the Ayatana and the original names. When
// none loads, the error holds the loaders' texts, one per line.
std::expected<const IndicatorLibrary*, std::string> load_indicator_library();

} // namespace norvek::shell
