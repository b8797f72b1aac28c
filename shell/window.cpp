/*
 * Wraps one GTK top-level window holding a single WebKit web view, and turns its GTK signals into
 * WindowEvents for one sink. The constructor connects four signals with the Window as user data,
 * and the destructor disconnects them before destroying the widget. When GTK destroys the window
 * itself, on_destroy clears both widget pointers, so later operations report "the window is gone"
 * instead of touching them.
 */
#include "shell/window.hpp"

#include <gdk/gdkx.h>

#include <array>

#include "shell/pixbuf.hpp"

namespace norvek::shell {

namespace {

// GTK 3 silently drops a window icon whose _NET_WM_ICON data passes what the
// window manager's property can carry (262,144 values), so a 512 x 512 image
// would leave the window with no icon at all. Larger images are handed over
// as this list of sizes instead, largest first.
constexpr std::array icon_sizes{256, 128, 64, 48, 32, 16};
// An image at most this size on both sides keeps the single-icon path: 256 x 256 is 65,536 values
// plus width and height, well under the limit. Anything wider or taller, even 257 x 10, takes the
// list path.
constexpr int largest_single_icon = 256;

// Only a window already realized on X11 gives a server time; an unrealized window or another
// backend gets GDK_CURRENT_TIME.
guint32 x11_server_time(GtkWindow* window)
{
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window))
        return gdk_x11_get_server_time(gdk_window);
    return GDK_CURRENT_TIME;
}

} // namespace

Window::Window(const config::WindowSettings& settings, WebKitWebContext* context, WindowEventSink sink)
    : m_label(settings.label), m_sink(std::move(sink))
{
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, settings.title.c_str());
    gtk_window_set_default_size(m_window, settings.width, settings.height);
    gtk_window_set_resizable(m_window, settings.resizable);
    gtk_window_set_decorated(m_window, settings.decorations);
    gtk_window_set_keep_above(m_window, settings.always_on_top);
    gtk_window_set_skip_taskbar_hint(m_window, settings.skip_taskbar);
    gtk_window_set_accept_focus(m_window, settings.focus);

    m_user_content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    m_web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              m_user_content.get(), nullptr));
    WebKitSettings* web_settings = webkit_web_view_get_settings(m_web_view);
    webkit_settings_set_enable_developer_extras(web_settings, settings.devtools);
    webkit_settings_set_enable_javascript(web_settings, !settings.javascript_disabled);
    // The view is the window's only child, so destroying the window also destroys the view.
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_web_view));

    // Each handler gets this Window as user data, so the object must outlive the connections; the
    // destructor removes them by the same pointer.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
}

Window::~Window()
{
    // Disconnecting first keeps on_destroy from running here, so no destroyed event is emitted
    // while this object is being torn down. A null m_window means GTK already destroyed it.
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
}

void Window::load(const std::string& url)
{
    if (!m_web_view)
        return;
    webkit_web_view_load_uri(m_web_view, url.c_str());
}

std::expected<void, std::string> Window::show()
{
    if (!m_window)
        return std::unexpected("the window is gone");
    gtk_widget_show_all(GTK_WIDGET(m_window));
    return {};
}

std::expected<void, std::string> Window::hide()
{
    if (!m_window)
        return std::unexpected("the window is gone");
    gtk_widget_hide(GTK_WIDGET(m_window));
    return {};
}

std::expected<void, std::string> Window::unminimize()
{
    if (!m_window)
        return std::unexpected("the window is gone");
    gtk_window_deiconify(m_window);
    return {};
}

std::expected<void, std::string> Window::focus()
{
    if (!m_window)
        return std::unexpected("the window is gone");
    // A real timestamp lets the window manager's focus-stealing prevention
    // see the request as the user's own.
    gtk_window_present_with_time(m_window, x11_server_time(m_window));
    return {};
}

bool Window::is_visible() const
{
    return m_window && gtk_widget_get_visible(GTK_WIDGET(m_window));
}

std::expected<void, std::string> Window::set_icon(const config::DecodedImage& image)
{
    if (!m_window)
        return std::unexpected("the window is gone");
    auto pixbuf = pixbuf_from_image(image);
    if (!pixbuf)
        return std::unexpected("the icon is not a valid RGBA image");

    // Example: a 256 x 256 image is set as is, while a 512 x 512 one becomes six images from 256
    // down to 16, 89,600 pixels in all. Each list entry is square, whatever the source shape.
    if (image.width <= largest_single_icon && image.height <= largest_single_icon) {
        gtk_window_set_icon(m_window, pixbuf.get());
        return {};
    }

    GList* list = nullptr;
    for (int size : icon_sizes) {
        // A failed scale skips only that size; the call fails only when every size failed.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf.get(), size, size, GDK_INTERP_HYPER);
        if (!scaled)
            continue;
        list = g_list_append(list, scaled);
    }
    if (!list)
        return std::unexpected("the icon could not be scaled");
    gtk_window_set_icon_list(m_window, list);
    // GTK keeps its own references to the icons, so the list and the images scaled here are
    // released right away.
    g_list_free_full(list, g_object_unref);
    return {};
}

void Window::emit(WindowEvent event)
{
    if (m_sink)
        m_sink(*this, event);
}

gboolean Window::on_delete_event(GtkWidget*, GdkEvent*, gpointer self)
{
    // The request lives on this stack frame only while emit runs. A sink must call prevent()
    // before returning and must not keep the pointer.
    CloseRequest request;
    static_cast<Window*>(self)->emit({WindowEvent::Kind::close_requested, &request});
    // Returning TRUE keeps the window; FALSE lets GTK destroy it.
    return request.prevented() ? TRUE : FALSE;
}

void Window::on_destroy(GtkWidget*, gpointer self)
{
    auto* window = static_cast<Window*>(self);
    // GTK destroyed the window (a close nobody refused): forget it so that
    // later operations do nothing instead of touching freed widgets.
    window->m_window = nullptr;
    window->m_web_view = nullptr;
    // The pointers are already null when the sink runs, so a sink that calls show() or focus()
    // gets an error rather than a dead widget.
    window->emit({WindowEvent::Kind::destroyed});
}

gboolean Window::on_focus_in(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<Window*>(self)->emit({WindowEvent::Kind::focused});
    // FALSE lets GTK's default focus handling run after the sink.
    return FALSE;
}

gboolean Window::on_focus_out(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<Window*>(self)->emit({WindowEvent::Kind::unfocused});
    return FALSE;
}

} // namespace norvek::shell
