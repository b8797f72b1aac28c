#include "prefs/page_commands.hpp"

#include "bridge/arguments.hpp"
#include "config/embedded_images.hpp"
#include "prefs/icon_preference.hpp"

namespace norvek::prefs {

bool handle_page_command(shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle reply)
{
    if (invocation.command == "get_app_icon") {
        get_app_icon(app, std::move(reply));
        return true;
    }
    if (invocation.command == "set_app_icon") {
        set_app_icon(app, invocation, std::move(reply));
        return true;
    }
    return false;
}

void get_app_icon(shell::AppHandle& app, bridge::ReplyHandle reply)
{
    reply.respond(load_saved_icon(app));
}

void set_app_icon(shell::AppHandle& app, const bridge::Invocation& invocation, bridge::ReplyHandle reply)
{
    auto name = bridge::string_argument(invocation, "set_app_icon", "name");
    if (!name) {
        reply.reject(name.error());
        return;
    }
    // Only the exact text "terminal" selects the terminal style; the page's
    // raw text is never stored.
    const std::string style = *name == "terminal" ? "terminal" : "default";

    auto image = config::decode_png(config::style_image_png(style));
    if (!image) {
        reply.reject("failed to process image: " + image.error());
        return;
    }
    // The window changes before the file is written: a failed save leaves the
    // new icon on the window and the previous style in the file.
    if (shell::Window* window = app.find_single_view_window(config::main_window_label)) {
        if (auto set = window->set_icon(*image); !set) {
            reply.reject("runtime error: " + set.error());
            return;
        }
    }
    if (auto saved = save_icon(app, style); !saved) {
        reply.reject(saved.error());
        return;
    }
    reply.respond(nullptr);
}

} // namespace norvek::prefs
