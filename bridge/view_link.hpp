#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "bridge/dispatcher.hpp"
#include "shell/application.hpp"
#include "shell/gobject_ptr.hpp"

namespace norvek::bridge {

// What the transports know of one of the shell's web views, attached to the
// web view itself so that it goes away with it. Scheme requests name only
// their web view; this tells the transport that the view is one of ours, and
// its labels.
struct ViewLink {
    ViewLink(std::shared_ptr<const Routes> routes, shell::AppHandle app, std::string window_label,
             std::string webview_label);
    ~ViewLink();
    ViewLink(const ViewLink&) = delete;
    ViewLink& operator=(const ViewLink&) = delete;

    // Keeps a request that carried a wrong invoke key unanswered: the page
    // learns nothing, not even that the request failed. A page cannot pile up
    // an unbounded number of them; past the limit the oldest is ended.
    void hold_unanswered(WebKitURISchemeRequest* request);

    // The link of a web view the bridge was set up for, or nothing.
    static ViewLink* of(WebKitWebView* view);
    static void attach(WebKitWebView* view, std::unique_ptr<ViewLink> link);

    // The web view, as long as its window still holds it.
    WebKitWebView* web_view() const;

    std::shared_ptr<const Routes> routes;
    shell::AppHandle app;
    std::string window_label;
    std::string webview_label;

private:
    std::deque<shell::GObjectPtr<WebKitURISchemeRequest>> m_unanswered;
};

// Evaluates a script in the top frame of the web view; its result is dropped.
void evaluate_in_page(WebKitWebView* view, const std::string& script);

} // namespace norvek::bridge
