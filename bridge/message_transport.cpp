/*
 * Connects a window's script-message handler to the dispatcher. Each message is parsed as an
 * Envelope and turned into an Invocation, with the web view's URL as its page URL. It is then
 * dispatched with a ReplyHandle whose callback looks the web view up again and delivers through
 * plan_message_reply, storing kept replies in the process ChannelStore. MessageLink carries the
 * routes, the app and the labels that both the handler and the reply need.
 */
#include "bridge/message_transport.hpp"

#include <jsc/jsc.h>

#include "bridge/envelope.hpp"
#include "bridge/message_reply.hpp"
#include "bridge/protocol.hpp"
#include "bridge/script_text.hpp"
#include "bridge/view_link.hpp"

namespace norvek::bridge {

namespace {

struct MessageLink {
    std::shared_ptr<const Routes> routes;
    shell::AppHandle app;
    std::string window_label;
    std::string webview_label;

    // The window is looked up by label on every message, so a closed window yields null and the
    // message is dropped.
    WebKitWebView* web_view() const
    {
        shell::Window* window = app.find_webview_window(webview_label);
        return window ? window->web_view() : nullptr;
    }
};

void deliver(const shell::AppHandle& app, const std::string& webview_label, const MessageReplyContext& context,
             Reply reply)
{
    shell::Window* window = app.find_webview_window(webview_label);
    WebKitWebView* view = window ? window->web_view() : nullptr;
    // The view may have closed before the reply arrived; in that case the reply is dropped.
    if (!view)
        return;
    MessageDelivery delivery = plan_message_reply(std::move(reply), context);
    if (auto* script = std::get_if<std::string>(&delivery)) {
        evaluate_in_page(view, *script);
        return;
    }
    // The kept reply gets an id, and the page's fetch script asks for it by that id. The original
    // callbacks are passed so that the fetched value still reaches them.
    const std::uint64_t id = ChannelStore::process().keep(std::move(std::get<KeptReply>(delivery)));
    evaluate_in_page(view, channel_fetch_script(context.success_callback, context.error_callback, id));
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    const auto& link = *static_cast<MessageLink*>(data);
    WebKitWebView* view = link.web_view();
    if (!view)
        return;

    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) {
        evaluate_in_page(view, "console.error(" + js_string_literal("the IPC message must be a JSON string") + ")");
        return;
    }
    gchar* text = jsc_value_to_string(value);
    auto envelope = parse_envelope(text ? text : "");
    std::function<std::vector<DuplicateKey>()> repeated_keys;
    if (envelope) {
        // The text is copied because it is freed just below. The duplicate scan runs only if a
        // command asks for it; it scans the whole envelope and keeps the keys under /payload,
        // relative to it.
        auto envelope_text = std::make_shared<const std::string>(text ? text : "");
        repeated_keys = [envelope_text] {
            return duplicate_keys_below(find_duplicate_keys(*envelope_text), "/payload");
        };
    }
    g_free(text);
    if (!envelope) {
        evaluate_in_page(view, "console.error(" + js_string_literal(envelope.error()) + ")");
        return;
    }

    const char* uri = webkit_web_view_get_uri(view);
    // The context is copied into the reply callback because the reply may arrive after this
    // handler returns. channel_fetch marks replies to a fetch so that plan_message_reply never
    // keeps them.
    const MessageReplyContext context{
        .success_callback = envelope->success_callback,
        .error_callback = envelope->error_callback,
        .scheme_blocked = envelope->scheme_blocked,
        .channel_fetch = envelope->command == channel_fetch_command,
    };
    Invocation invocation{
        .command = std::move(envelope->command),
        .success_callback = envelope->success_callback,
        .error_callback = envelope->error_callback,
        .page_url = uri ? uri : "",
        .payload = std::move(envelope->payload),
        .headers = std::move(envelope->headers),
        .invoke_key = std::move(envelope->invoke_key),
        .repeated_keys = std::move(repeated_keys),
        .window_label = link.window_label,
        .webview_label = link.webview_label,
    };
    ReplyHandle reply([app = link.app, label = link.webview_label, context](Reply reply) {
        deliver(app, label, context, std::move(reply));
    });
    shell::AppHandle app = link.app;
    dispatch(app, app.context().access, *link.routes, std::move(invocation), std::move(reply));
}

} // namespace

void connect_message_handler(std::shared_ptr<const Routes> routes, shell::AppHandle app, shell::Window& window)
{
    WebKitUserContentManager* manager = window.user_content();
    if (!manager)
        return;
    // The link lives as long as the signal connection, because the destroy callback given to
    // g_signal_connect_data deletes it.
    auto* link = new MessageLink{std::move(routes), std::move(app), window.label(), window.webview_label()};
    // The handler name is the signal detail, so only messages posted to that handler reach
    // on_script_message.
    const std::string signal = "script-message-received::" + std::string(ipc_message_handler);
    g_signal_connect_data(
        manager, signal.c_str(), G_CALLBACK(on_script_message), link,
        [](gpointer data, GClosure*) { delete static_cast<MessageLink*>(data); }, GConnectFlags(0));
    const std::string name(ipc_message_handler);
    webkit_user_content_manager_register_script_message_handler(manager, name.c_str());
}

} // namespace norvek::bridge
