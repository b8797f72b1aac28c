/*
 * Connects WebKit's "ipc" URI scheme to the bridge. on_ipc_request sorts each request by method,
 * and handle_post runs the POST path. That path checks the web view's link, parses the head,
 * compares the invoke key, then reads and parses the body. It then dispatches an Invocation whose
 * ReplyHandle later finishes this same request. finish_scheme_request turns each SchemeResponse
 * into a WebKit response. A request with a wrong key is handed to the view link and never answered
 * here.
 */
#include "bridge/scheme_transport.hpp"

#include <string>

#include "bridge/invoke_key.hpp"
#include "bridge/protocol.hpp"
#include "bridge/view_link.hpp"
#include "config/ascii_case.hpp"

namespace norvek::bridge {

namespace {

HeaderMap request_headers(WebKitURISchemeRequest* request)
{
    HeaderMap headers;
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!soup_headers)
        return headers;
    soup_message_headers_foreach(
        soup_headers,
        [](const char* name, const char* value, gpointer data) {
            auto& headers = *static_cast<HeaderMap*>(data);
            std::string key = config::ascii_lowercase(name);
            // A repeated header reads as one value, its parts joined as HTTP joins them.
            auto [at, added] = headers.emplace(std::move(key), value);
            if (!added)
                at->second += std::string(", ") + value;
        },
        &headers);
    return headers;
}

Bytes read_body(WebKitURISchemeRequest* request)
{
    Bytes body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream)
        return body;
    // The engine hands the body over from memory: reading it blocks nothing.
    std::uint8_t chunk[64 * 1024];
    // A read returning 0 (end of stream) or a negative value (error) ends the loop. An error
    // therefore leaves the body with only the bytes read so far.
    for (;;) {
        gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (got <= 0)
            break;
        body.insert(body.end(), chunk, chunk + got);
    }
    g_object_unref(stream);
    return body;
}

void handle_post(WebKitURISchemeRequest* request)
{
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    ViewLink* link = ViewLink::of(view);
    // The request must come from a view that still has a link, and that link must point back to
    // this same view. Otherwise the page gets the web-view-gone failure.
    if (!link || link->web_view() != view) {
        finish_scheme_request(request, failure_response(webview_gone_text));
        return;
    }

    const HeaderMap headers = request_headers(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto head = parse_request_head(path ? path : "", headers);
    if (!head) {
        finish_scheme_request(request, failure_response(head.error()));
        return;
    }
    // The gate: only a request with the process's key gets its body read and
    // an answer of any kind.
    if (!invoke_key_matches(head->invoke_key, link->routes->invoke_key)) {
        // A page with a wrong key gets no answer of any kind, not even an error, and its body is
        // never read.
        link->hold_unanswered(request);
        return;
    }
    Bytes body = read_body(request);
    std::function<std::vector<DuplicateKey>()> repeated_keys;
    if (head->media_type == "application/json") {
        // The JSON text is copied before the body is moved into the parser. The duplicate-key scan
        // runs only if something calls repeated_keys, and all copies of that function share one
        // text through the shared_ptr.
        auto text = std::make_shared<const std::string>(body.begin(), body.end());
        repeated_keys = [text] { return find_duplicate_keys(*text); };
    }
    auto payload = parse_request_body(*head, std::move(body));
    if (!payload) {
        finish_scheme_request(request, failure_response(payload.error()));
        return;
    }

    Invocation invocation{
        .command = std::move(head->command),
        .success_callback = head->success_callback,
        .error_callback = head->error_callback,
        .page_url = std::move(head->origin),
        .payload = std::move(*payload),
        .headers = headers,
        .invoke_key = std::move(head->invoke_key),
        .repeated_keys = std::move(repeated_keys),
        .window_label = link->window_label,
        .webview_label = link->webview_label,
    };
    // An extra reference keeps the request alive after this function returns, until the reply is
    // delivered. It is released when the last copy of the delivery closure is destroyed.
    std::shared_ptr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                 [](WebKitURISchemeRequest* request) { g_object_unref(request); });
    ReplyHandle reply([request = std::move(held)](Reply reply) {
        finish_scheme_request(request.get(), reply_response(std::move(reply)));
    });
    dispatch(link->app, link->app.context().access, *link->routes, std::move(invocation), std::move(reply));
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer)
{
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A missing method reads as "" and falls to the 405 answer.
    switch (classify_method(method ? method : "")) {
    case SchemeMethod::options:
        finish_scheme_request(request, options_response());
        return;
    case SchemeMethod::other:
        finish_scheme_request(request, method_not_allowed_response());
        return;
    case SchemeMethod::post:
        handle_post(request);
        return;
    }
}

} // namespace

void allow_scheme_from_pages(WebKitWebContext* context, std::string_view scheme)
{
    const std::string name(scheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

void register_ipc_scheme(WebKitWebContext* context)
{
    const std::string name(ipc_scheme);
    webkit_web_context_register_uri_scheme(context, name.c_str(), on_ipc_request, nullptr, nullptr);
    allow_scheme_from_pages(context, ipc_scheme);
}

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response)
{
    // The body is handed to the engine where it lies, without a copy: the
    // GBytes owns the response until the engine has read it.
    auto* owned = new SchemeResponse(std::move(response));
    const std::string_view body = owned->body_view();
    GBytes* bytes = g_bytes_new_with_free_func(
        body.data(), body.size(), [](gpointer data) { delete static_cast<SchemeResponse*>(data); }, owned);
    // The memory stream takes its own reference on the GBytes, so the unrefs at the end leave the
    // response alive for the engine.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* scheme_response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(scheme_response, owned->status, owned->reason.c_str());
    webkit_uri_scheme_response_set_content_type(scheme_response, owned->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : owned->headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(scheme_response, headers);
    webkit_uri_scheme_request_finish_with_response(request, scheme_response);
    g_object_unref(scheme_response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace norvek::bridge
