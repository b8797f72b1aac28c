#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <string>

#include "config/app_settings.hpp"
#include "config/image.hpp"
#include "shell/gobject_ptr.hpp"

namespace norvek::shell {

class Window;

// A close request as window-event handlers see it: any handler may refuse it,
// and the window then stays open.
class CloseRequest {
public:
    void prevent() { m_prevented = true; }
    bool prevented() const { return m_prevented; }

private:
    bool m_prevented = false;
};

struct WindowEvent {
    enum class Kind { close_requested, destroyed, focused, unfocused };
    Kind kind;
    CloseRequest* close_request = nullptr; // set for close_requested only
};

// Receives every event of every window, after the shell's own processing.
using WindowEventSink = std::function<void(Window&, WindowEvent&)>;

// A top-level window holding exactly one web view; both carry the same label.
// Failures of window operations are reported as values and never end anything.
class Window {
public:
    Window(const config::WindowSettings& settings, WebKitWebContext* context, WindowEventSink sink);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& label() const { return m_label; }
    const std::string& webview_label() const { return m_label; }
    // Every window the shell makes holds one web view and nothing else.
    bool is_single_view() const { return true; }

    GtkWindow* gtk_window() const { return m_window; }
    WebKitWebView* web_view() const { return m_web_view; }
    WebKitUserContentManager* user_content() const { return m_user_content.get(); }

    void load(const std::string& url);
    std::expected<void, std::string> show();
    std::expected<void, std::string> hide();
    std::expected<void, std::string> unminimize();
    std::expected<void, std::string> focus();
    // Sets the icon the desktop shows for the window. Images larger than the
    // window manager's property can carry become a list of smaller sizes.
    std::expected<void, std::string> set_icon(const config::DecodedImage& image);

    bool is_visible() const;

private:
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    void emit(WindowEvent event);

    std::string m_label;
    GtkWindow* m_window = nullptr;       // owned by GTK's toplevel list until destroyed
    WebKitWebView* m_web_view = nullptr; // owned by m_window
    GObjectPtr<WebKitUserContentManager> m_user_content;
    WindowEventSink m_sink;
};

} // namespace norvek::shell
