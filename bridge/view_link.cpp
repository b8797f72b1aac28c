/*
 * Keeps per-web-view bridge state on the GObject itself. attach hands a heap ViewLink to the
 * view's data table under one key, and the destroy notify deletes it when the view is finalized or
 * the key is set again; of reads it back. The link holds scheme requests it chooses not to answer,
 * at most 32 at once. When it is full, the oldest is ended with a cancellation error, and any
 * still held are ended when the link is destroyed.
 */
#include "bridge/view_link.hpp"

namespace norvek::bridge {

namespace {

constexpr const char* link_key = "norvek-bridge-view-link";
constexpr std::size_t max_unanswered = 32;

void end_unanswered(WebKitURISchemeRequest* request)
{
    // finish_error does not take ownership of the error, so it is freed here after the request has
    // been ended with it.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "request dropped");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

} // namespace

ViewLink::ViewLink(std::shared_ptr<const Routes> routes, shell::AppHandle app, std::string window_label,
                   std::string webview_label)
    : routes(std::move(routes)), app(std::move(app)), window_label(std::move(window_label)),
      webview_label(std::move(webview_label))
{
}

ViewLink::~ViewLink()
{
    for (auto& request : m_unanswered)
        end_unanswered(request.get());
}

void ViewLink::hold_unanswered(WebKitURISchemeRequest* request)
{
    // When the 33rd request arrives, the first is ended and dropped before the new one is queued,
    // so the deque never holds more than 32.
    if (m_unanswered.size() >= max_unanswered) {
        end_unanswered(m_unanswered.front().get());
        m_unanswered.pop_front();
    }
    m_unanswered.push_back(shell::GObjectPtr<WebKitURISchemeRequest>::ref(request));
}

ViewLink* ViewLink::of(WebKitWebView* view)
{
    if (!view)
        return nullptr;
    return static_cast<ViewLink*>(g_object_get_data(G_OBJECT(view), link_key));
}

void ViewLink::attach(WebKitWebView* view, std::unique_ptr<ViewLink> link)
{
    g_object_set_data_full(G_OBJECT(view), link_key, link.release(),
                           [](gpointer data) { delete static_cast<ViewLink*>(data); });
}

WebKitWebView* ViewLink::web_view() const
{
    shell::Window* window = app.find_webview_window(webview_label);
    return window ? window->web_view() : nullptr;
}

void evaluate_in_page(WebKitWebView* view, const std::string& script)
{
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

} // namespace norvek::bridge
