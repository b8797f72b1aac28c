/*
 * Builds the tray at start-up and routes its events: the start-up icon is applied first, then an
 * Open and a Quit item form the tray menu. The ids "open" and "quit" given here are the ids
 * handle_menu_event compares against, so they must change together.
 */
#include "app/tray_setup.hpp"

#include "app/main_window.hpp"

namespace norvek::app {

std::expected<void, std::string> setup_shell(shell::AppHandle& app)
{
    apply_startup_icon(app);

    auto open = shell::MenuItem::create("open", "Open Norvek", true, std::nullopt);
    if (!open)
        return std::unexpected(open.error());
    auto quit = shell::MenuItem::create("quit", "Quit", true, std::nullopt);
    if (!quit)
        return std::unexpected(quit.error());
    std::vector<shell::MenuItem> items;
    items.push_back(std::move(*open));
    items.push_back(std::move(*quit));
    auto menu = app.create_menu(std::move(items));
    if (!menu)
        return std::unexpected(menu.error());

    shell::TrayBuilder tray;
    // The menu does not open on a left click; handle_tray_event shows the main window on a
    // left-button release instead.
    tray.menu(std::move(*menu))
        .show_menu_on_left_click(false)
        .tooltip(app.context().settings.product_name)
        .on_menu_event(handle_menu_event)
        .on_tray_event(handle_tray_event);
    // An empty default icon leaves the tray without an image rather than handing it an empty one.
    if (!app.context().default_window_icon.rgba.empty())
        tray.image(app.context().default_window_icon);
    return tray.build(app);
}

void handle_menu_event(shell::AppHandle& app, const std::string& item_id)
{
    if (item_id == "open") {
        show_main_window(app);
    } else if (item_id == "quit") {
        // When the exit request reports failure, cleanup runs and the process is ended directly
        // with code 0.
        if (!app.request_exit(0)) {
            app.cleanup_before_exit();
            app.exit_process(0);
        }
    }
}

void handle_tray_event(shell::Tray& tray, const shell::TrayEvent& event)
{
    if (event.kind == shell::TrayEvent::Kind::click && event.button == shell::TrayEvent::Button::left &&
        event.button_state == shell::TrayEvent::ButtonState::up)
        show_main_window(tray.app());
}

} // namespace norvek::app
