/*
 * Answers a page's questions about its own web view. Every command finds the view through
 * calling_view, using the invocation's webview label, so a page reaches only the view it calls
 * from. Size and position come from the GTK allocation multiplied by the widget's scale factor,
 * which gives physical pixels. The devtools command opens or closes the view's inspector.
 */
#include "bridge/arguments.hpp"
#include "services/builtin_services.hpp"
#include "services/command_table.hpp"

namespace norvek::services {

namespace {

shell::Window* calling_view(shell::AppHandle& app, const bridge::Invocation& invocation)
{
    // Null when no window carries that label or the window has no web view. The commands below
    // then reject with "webview not found".
    shell::Window* window = app.find_webview_window(invocation.webview_label);
    return window && window->web_view() ? window : nullptr;
}

} // namespace

bridge::Service webview_service()
{
    return table_service(
        "webview", {
                       {"get_all_webviews",
                        [](shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle& reply) {
                            // The list holds at most the caller's own view. It is empty, not an
                            // error, when that view cannot be found.
                            bridge::Json views = bridge::Json::array();
                            if (shell::Window* window = calling_view(app, invocation))
                                views.push_back({{"label", window->webview_label()}, {"windowLabel", window->label()}});
                            reply.respond(std::move(views));
                        }},
                       {"webview_size",
                        [](shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle& reply) {
                            shell::Window* window = calling_view(app, invocation);
                            if (!window) {
                                reply.reject("webview not found");
                                return;
                            }
                            GtkWidget* view = GTK_WIDGET(window->web_view());
                            // Allocated sizes are logical pixels: at scale factor 2, an 800 by 600
                            // allocation answers 1600 by 1200.
                            const int factor = gtk_widget_get_scale_factor(view);
                            reply.respond({{"width", gtk_widget_get_allocated_width(view) * factor},
                                           {"height", gtk_widget_get_allocated_height(view) * factor}});
                        }},
                       {"webview_position",
                        [](shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle& reply) {
                            shell::Window* window = calling_view(app, invocation);
                            if (!window) {
                                reply.reject("webview not found");
                                return;
                            }
                            GtkAllocation allocation;
                            // The allocation's x and y are scaled the same way as the size.
                            gtk_widget_get_allocation(GTK_WIDGET(window->web_view()), &allocation);
                            const int factor = gtk_widget_get_scale_factor(GTK_WIDGET(window->web_view()));
                            reply.respond({{"x", allocation.x * factor}, {"y", allocation.y * factor}});
                        }},
                       {"internal_toggle_devtools",
                        [](shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle& reply) {
                            shell::Window* window = calling_view(app, invocation);
                            if (!window) {
                                reply.reject("webview not found");
                                return;
                            }
                            WebKitWebInspector* inspector = webkit_web_view_get_inspector(window->web_view());
                            // If the inspector has its own web view, it counts as open and the
                            // call closes it; otherwise the call shows it. Either way the reply is
                            // null.
                            if (webkit_web_inspector_get_web_view(inspector))
                                webkit_web_inspector_close(inspector);
                            else
                                webkit_web_inspector_show(inspector);
                            reply.respond(nullptr);
                        }},
                   });
}

} // namespace norvek::services
