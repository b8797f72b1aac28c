#include "app/main_window.hpp"

#include "config/embedded_images.hpp"
#include "prefs/icon_preference.hpp"

namespace norvek::app {

shell::Window* find_main_window(const shell::AppHandle& app)
{
    return app.find_single_view_window(config::main_window_label);
}

void apply_startup_icon(shell::AppHandle& app)
{
    // "default" keeps the 32 x 32 default window icon the shell gave the
    // window; only "terminal" puts a style image on it at start.
    if (prefs::load_saved_icon(app) != "terminal")
        return;
    auto image = config::decode_png(config::style_image_png("terminal"));
    if (!image)
        return;
    shell::Window* window = find_main_window(app);
    if (!window)
        return;
    (void)window->set_icon(*image);
}

void handle_window_event(shell::AppHandle&, shell::Window& window, shell::WindowEvent& event)
{
    if (event.kind != shell::WindowEvent::Kind::close_requested || !event.close_request)
        return;
    if (window.label() != config::main_window_label)
        return;
    event.close_request->prevent();
    (void)window.hide();
}

void show_main_window(shell::AppHandle& app)
{
    shell::Window* window = find_main_window(app);
    if (!window)
        return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
}

} // namespace norvek::app
