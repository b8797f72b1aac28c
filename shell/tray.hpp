#pragma once

#include <gio/gio.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/image.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/indicator_library.hpp"
#include "shell/menu.hpp"

namespace norvek::shell {

class AppHandle;
class Tray;

struct TrayEvent {
    enum class Kind { click, double_click, enter, move, leave };
    enum class Button { left, right, middle };
    enum class ButtonState { down, up };
    Kind kind = Kind::click;
    Button button = Button::left;
    ButtonState button_state = ButtonState::up;
    std::string tray_id;
    double x = 0;
    double y = 0;
};

using TrayEventHandler = std::function<void(Tray&, const TrayEvent&)>;
using MenuEventHandler = std::function<void(AppHandle&, const std::string& item_id)>;

// What a tray is made of; filled by TrayBuilder.
struct TraySpec {
    std::string id;
    std::optional<Menu> menu;
    bool menu_on_left_click = true;
    std::optional<std::string> tooltip;
    std::optional<std::string> title;
    std::optional<config::DecodedImage> image;
    MenuEventHandler on_menu_event;
    TrayEventHandler on_tray_event;
};

class TrayBuilder {
public:
    // A fresh identifier: the process id, "-", and a per-process sequence number.
    TrayBuilder();

    TrayBuilder& menu(Menu menu);
    TrayBuilder& show_menu_on_left_click(bool enabled);
    TrayBuilder& tooltip(std::string text);
    TrayBuilder& title(std::string text);
    TrayBuilder& image(config::DecodedImage image);
    TrayBuilder& on_menu_event(MenuEventHandler handler);
    TrayBuilder& on_tray_event(TrayEventHandler handler);

    // Shows the tray and hands it to the application, which keeps it until exit.
    std::expected<void, std::string> build(AppHandle& app);

    const std::string& id() const { return m_spec.id; }

private:
    TraySpec m_spec;
};

// A tray icon shown through the application-indicator library. The indicator
// protocol carries no tooltip and reports no clicks on the icon: the menu is
// the only input that reaches the program.
class Tray {
public:
    static std::expected<std::unique_ptr<Tray>, std::string> create(TraySpec spec, const IndicatorLibrary& library);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    const std::string& id() const { return m_spec.id; }
    const TrayEventHandler& event_handler() const { return m_spec.on_tray_event; }
    // The application the tray belongs to.
    AppHandle& app() const { return *m_app; }
    void attach(std::shared_ptr<AppHandle> app) { m_app = std::move(app); }

private:
    Tray(TraySpec spec, const IndicatorLibrary& library) : m_spec(std::move(spec)), m_library(library) {}
    std::expected<void, std::string> write_image();
    void create_indicator();
    void watch_registration();
    static gboolean check_registration(gpointer self);
    static void on_registered_items(GObject* source, GAsyncResult* result, gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self);
    void registration_checked(bool registered);

    TraySpec m_spec;
    const IndicatorLibrary& m_library;
    std::shared_ptr<AppHandle> m_app;
    GObjectPtr<GObject> m_indicator;
    GObjectPtr<GDBusConnection> m_bus;
    std::filesystem::path m_image_dir;
    std::string m_icon_name;
    SourceId m_check;
    guint m_watch = 0;
    GObjectPtr<GCancellable> m_cancel_query;
    bool m_query_pending = false;
    int m_recreations = 0;
    int m_checks = 0;
};

} // namespace norvek::shell
