/*
 * Answers a page's questions about a window and toggles whether it is maximized. Each command is
 * built by on_window, which picks the window named by the optional "label" argument, or else the
 * caller's own. It rejects when that window is missing and then runs the work. query adds a reply
 * carrying the work's return value. State flags come from the GDK window and read false before it
 * exists, and sizes and positions are multiplied by the integer scale factor.
 */
#include <gtk/gtk.h>

#include "bridge/arguments.hpp"
#include "services/builtin_services.hpp"
#include "services/command_table.hpp"

namespace norvek::services {

namespace {

// A window command acts on the window named by its optional "label"
// argument, or on the calling window.
template <typename Work> Command on_window(std::string_view command, Work work)
{
    return [command = std::string(command), work](shell::AppHandle& app, bridge::Invocation& invocation,
                                                  bridge::ReplyHandle& reply) {
        auto label = bridge::optional_argument(invocation, command, "label");
        if (!label) {
            reply.reject(label.error());
            return;
        }
        // Without a "label" argument, the command acts on the window the call came from.
        std::string name = invocation.window_label;
        if (*label) {
            // A label that is present but not a string is refused with an invalid-argument message
            // naming this command.
            if (!(*label)->is_string()) {
                reply.reject(bridge::invalid_args("label", command, bridge::invalid_type(**label, "a string")));
                return;
            }
            name = (*label)->get<std::string>();
        }
        shell::Window* window = app.find_window(name);
        // A found window without a GTK window is treated as not found too.
        if (!window || !window->gtk_window()) {
            reply.reject("window not found");
            return;
        }
        // Only a resolved window reaches the work, so the work never sees null.
        work(*window, reply);
    };
}

GdkWindowState window_state(const shell::Window& window)
{
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
    // A window that is not yet realized has no GdkWindow. The empty state then makes is_minimized,
    // is_fullscreen and is_always_on_top all read false.
    return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
}

int scale(const shell::Window& window)
{
    // GTK's scale factor is a whole number, so scaled values stay integers; scale_factor sends it
    // as a double.
    return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window()));
}

// Sizes and positions are physical pixels, as the page's devicePixelRatio expects.
bridge::Json size_of(int width, int height, int factor)
{
    // At scale factor 2, a width of 640 answers 1280.
    return {{"width", width * factor}, {"height", height * factor}};
}

bridge::Json position_of(int x, int y, int factor)
{
    return {{"x", x * factor}, {"y", y * factor}};
}

GdkRectangle frame(const shell::Window& window)
{
    // The frame extents include the window manager's decorations. Without a GdkWindow, the
    // rectangle stays all zeros.
    GdkRectangle rectangle{0, 0, 0, 0};
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.gtk_window())))
        gdk_window_get_frame_extents(gdk_window, &rectangle);
    return rectangle;
}

template <typename Query> Command query(std::string_view command, Query query)
{
    // query builds a command whose reply is whatever the given function returns for the resolved
    // window.
    return on_window(command,
                     [query](shell::Window& window, bridge::ReplyHandle& reply) { reply.respond(query(window)); });
}

} // namespace

bridge::Service window_service()
{
    // is_minimizable always answers true. is_maximizable reads the same flag as is_resizable,
    // which matches internal_toggle_maximize, since that command maximizes only resizable windows.
    return table_service(
        "window",
        {
            {"title", query("title",
                            [](shell::Window& w) {
                                const char* title = gtk_window_get_title(w.gtk_window());
                                // A window without a title answers an empty string rather than
                                // null.
                                return bridge::Json(title ? title : "");
                            })},
            {"is_visible", query("is_visible", [](shell::Window& w) { return bridge::Json(w.is_visible()); })},
            {"is_focused",
             query("is_focused",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_is_active(w.gtk_window()))); })},
            {"is_minimized",
             query("is_minimized",
                   [](shell::Window& w) { return bridge::Json((window_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0); })},
            {"is_maximized",
             query("is_maximized",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_is_maximized(w.gtk_window()))); })},
            {"is_fullscreen", query("is_fullscreen",
                                    [](shell::Window& w) {
                                        return bridge::Json((window_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
                                    })},
            {"is_always_on_top",
             query("is_always_on_top",
                   [](shell::Window& w) { return bridge::Json((window_state(w) & GDK_WINDOW_STATE_ABOVE) != 0); })},
            {"is_decorated",
             query("is_decorated",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_get_decorated(w.gtk_window()))); })},
            {"is_resizable",
             query("is_resizable",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_get_resizable(w.gtk_window()))); })},
            {"is_closable",
             query("is_closable",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_get_deletable(w.gtk_window()))); })},
            {"is_enabled", query("is_enabled",
                                 [](shell::Window& w) {
                                     return bridge::Json(bool(gtk_widget_get_sensitive(GTK_WIDGET(w.gtk_window()))));
                                 })},
            {"is_minimizable", query("is_minimizable", [](shell::Window&) { return bridge::Json(true); })},
            {"is_maximizable",
             query("is_maximizable",
                   [](shell::Window& w) { return bridge::Json(bool(gtk_window_get_resizable(w.gtk_window()))); })},
            {"scale_factor", query("scale_factor", [](shell::Window& w) { return bridge::Json(double(scale(w))); })},
            {"inner_size", query("inner_size",
                                 [](shell::Window& w) {
                                     // The inner size is the web view's allocation when there is a
                                     // web view, and the whole GTK window's allocation otherwise.
                                     GtkWidget* content = GTK_WIDGET(w.web_view() ? GTK_WIDGET(w.web_view())
                                                                                  : GTK_WIDGET(w.gtk_window()));
                                     return size_of(gtk_widget_get_allocated_width(content),
                                                    gtk_widget_get_allocated_height(content), scale(w));
                                 })},
            {"outer_size", query("outer_size",
                                 [](shell::Window& w) {
                                     // Outer size and position use the frame, so they include
                                     // decorations and are zeros before the window is realized.
                                     GdkRectangle r = frame(w);
                                     return size_of(r.width, r.height, scale(w));
                                 })},
            {"outer_position", query("outer_position",
                                     [](shell::Window& w) {
                                         GdkRectangle r = frame(w);
                                         return position_of(r.x, r.y, scale(w));
                                     })},
            {"inner_position", query("inner_position",
                                     [](shell::Window& w) {
                                         // The origin of the window's GdkWindow in root-window
                                         // coordinates. It stays 0,0 before the window is
                                         // realized.
                                         int x = 0;
                                         int y = 0;
                                         if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.gtk_window())))
                                             gdk_window_get_origin(gdk_window, &x, &y);
                                         return position_of(x, y, scale(w));
                                     })},
            {"internal_toggle_maximize", on_window("internal_toggle_maximize",
                                                   [](shell::Window& w, bridge::ReplyHandle& reply) {
                                                       // A maximized window is restored; otherwise the
                                                       // window is maximized only when it is resizable. A
                                                       // window that is neither maximized nor resizable is
                                                       // left as it is, and the reply is null in every
                                                       // case.
                                                       if (gtk_window_is_maximized(w.gtk_window()))
                                                           gtk_window_unmaximize(w.gtk_window());
                                                       else if (gtk_window_get_resizable(w.gtk_window()))
                                                           gtk_window_maximize(w.gtk_window());
                                                       reply.respond(nullptr);
                                                   })},
        });
}

} // namespace norvek::services
