/*
 * Turns the method, path, headers and body of an "ipc" request into a checked RequestHead and
 * Payload, and makes every SchemeResponse the scheme transport sends back. parse_request_head runs
 * its checks in a fixed order and returns the first failure as the page's error message.
 * parse_request_body is a separate step, so the caller can compare the invoke key before any body
 * is parsed. Every response made here passes through add_common_headers, so Content-Type and the
 * cross-origin headers are always present. reply_response also adds the marker header that tells a
 * success from an error.
 */
#include "bridge/scheme_request.hpp"

#include <charconv>
#include <optional>

#include "bridge/media_type.hpp"
#include "bridge/protocol.hpp"
#include "bridge/script_text.hpp"
#include "config/ascii_case.hpp"
#include "config/percent_encoding.hpp"
#include "config/url.hpp"

namespace norvek::bridge {

namespace {

// A header value that can be read as text: visible ASCII, blanks and tabs.
bool is_visible_ascii(std::string_view value)
{
    // The bytes are read as unsigned, so every UTF-8 byte (0x80 and up) fails. Tab is let through
    // explicitly even though it lies below 0x20.
    for (unsigned char c : value) {
        if (c != '\t' && (c < 0x20 || c > 0x7e))
            return false;
    }
    return true;
}

const std::string* find_header(const HeaderMap& headers, std::string_view name)
{
    // HeaderMap keys are stored in lower case, so the name is lowered before the lookup:
    // "Content-Type" finds "content-type".
    auto found = headers.find(config::ascii_lowercase(name));
    return found == headers.end() ? nullptr : &found->second;
}

std::expected<std::string, std::string> text_header(const HeaderMap& headers, std::string_view name)
{
    const std::string* value = find_header(headers, name);
    if (!value)
        return std::unexpected("missing " + std::string(name) + " header");
    if (!is_visible_ascii(*value))
        return std::unexpected(std::string(name) + " header value must be a string");
    return *value;
}

std::expected<std::uint32_t, std::string> callback_header(const HeaderMap& headers, std::string_view name)
{
    auto text = text_header(headers, name);
    if (!text)
        return std::unexpected(text.error());
    std::uint32_t id = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    // For an unsigned id, from_chars accepts neither a sign nor blanks. The checks below reject
    // "", "-1", "12a" (end stops before the last byte) and "4294967296" (out of range).
    auto [end, error] = std::from_chars(first, last, id);
    if (text->empty() || error != std::errc{} || end != last)
        return std::unexpected(std::string(name) + " header value must be a numeric string");
    return id;
}

void add_common_headers(SchemeResponse& response)
{
    response.headers.emplace_back("Content-Type", response.content_type);
    // Any page may read the answer: the access check, not the browser's
    // same-origin rule, decides what a page may do.
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    // Without this header, a page of another origin could not read the marker header that says
    // "ok" or "error".
    response.headers.emplace_back("Access-Control-Expose-Headers", std::string(response_marker_header));
}

SchemeResponse plain_text_response(unsigned status, std::string_view reason, std::string_view text)
{
    SchemeResponse response;
    response.status = status;
    response.reason = std::string(reason);
    response.content_type = "text/plain";
    response.body = std::string(text);
    add_common_headers(response);
    return response;
}

} // namespace

std::string_view SchemeResponse::body_view() const
{
    // The view points into the response's own storage, so it stays valid only as long as the
    // response does and its body is left unchanged.
    if (const std::string* text = std::get_if<std::string>(&body))
        return *text;
    const Bytes& bytes = std::get<Bytes>(body);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

SchemeMethod classify_method(std::string_view method)
{
    if (method == "OPTIONS")
        return SchemeMethod::options;
    if (method == "POST")
        return SchemeMethod::post;
    return SchemeMethod::other;
}

std::string command_from_path(std::string_view path)
{
    if (path.starts_with('/'))
        path.remove_prefix(1);
    // Decoding to code points and encoding again replaces invalid UTF-8 with U+FFFD. For example,
    // "/plugin%3Aa%7Cb" becomes "plugin:a|b".
    return config::encode_utf8(config::decode_utf8(config::percent_decode(path)));
}

std::expected<RequestHead, std::string> parse_request_head(std::string_view path, const HeaderMap& headers)
{
    RequestHead head;
    head.command = command_from_path(path);

    if (const std::string* content_type = find_header(headers, "Content-Type")) {
        auto media = parse_media_type(*content_type);
        if (!media)
            return std::unexpected("unknown content type");
        // The lower-case essence drives the body check. The sent text, with blanks and tabs
        // trimmed from both ends, is kept only for the error message.
        head.media_type = media->essence;
        std::string_view text = *content_type;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        head.media_type_text = std::string(text);
    } else {
        // A request without Content-Type is treated as raw bytes, and its body becomes a Bytes
        // payload.
        head.media_type = head.media_type_text = "application/octet-stream";
    }

    auto key = text_header(headers, invoke_key_header);
    if (!key)
        return std::unexpected(key.error());
    head.invoke_key = std::move(*key);

    const std::string* origin = find_header(headers, "Origin");
    if (!origin)
        return std::unexpected("missing Origin header");
    if (!is_visible_ascii(*origin))
        return std::unexpected("Origin header value must be a string");
    // Only the URL parse is checked here. The text that is kept is the header exactly as sent.
    if (!config::parse_url(*origin))
        return std::unexpected("Origin header is not a valid URL");
    head.origin = *origin;

    // Both callback ids are checked in this order, so a bad success header is reported even when
    // the error header is also bad.
    auto success = callback_header(headers, success_callback_header);
    if (!success)
        return std::unexpected(success.error());
    head.success_callback = *success;
    auto error = callback_header(headers, error_callback_header);
    if (!error)
        return std::unexpected(error.error());
    head.error_callback = *error;
    return head;
}

std::expected<Payload, std::string> parse_request_body(const RequestHead& head, Bytes body)
{
    if (head.media_type == "application/octet-stream")
        return Payload(std::move(body));
    if (head.media_type == "application/json") {
        // An empty JSON body stands for no arguments and becomes an empty object rather than a
        // parse error.
        if (body.empty())
            return Payload(Json::object());
        try {
            return Payload(Json::parse(body.begin(), body.end()));
        } catch (const Json::exception& error) {
            return std::unexpected(std::string(error.what()));
        }
    }
    // Any other media type, such as "text/plain", is refused by its sent text, for example
    // "content type text/plain is not implemented".
    return std::unexpected("content type " + head.media_type_text + " is not implemented");
}

SchemeResponse options_response()
{
    // The preflight answer keeps the default 200 OK and an empty text body. Allowing every request
    // header lets the custom Norvek- headers pass the preflight.
    SchemeResponse response;
    response.content_type = "text/plain";
    add_common_headers(response);
    response.headers.emplace_back("Access-Control-Allow-Headers", "*");
    return response;
}

SchemeResponse method_not_allowed_response()
{
    return plain_text_response(405, "Method Not Allowed", method_not_allowed_text);
}

SchemeResponse failure_response(std::string_view message)
{
    return plain_text_response(500, "Internal Server Error", message);
}

SchemeResponse reply_response(Reply reply)
{
    SchemeResponse response;
    std::string_view marker = reply.kind == Reply::Kind::ok ? "ok" : "error";
    if (Json* value = std::get_if<Json>(&reply.body)) {
        response.content_type = "application/json";
        // A prewritten reply's string is already JSON text, so it is moved in as the body as it
        // stands. Every other JSON value is written out with json_text.
        if (reply.prewritten_json && value->is_string())
            response.body = std::move(value->get_ref<std::string&>());
        else
            response.body = json_text(*value);
    } else {
        response.content_type = "application/octet-stream";
        response.body = std::move(std::get<Bytes>(reply.body));
    }
    add_common_headers(response);
    // Success and error both keep status 200. Only this marker tells them apart.
    response.headers.emplace_back(std::string(response_marker_header), std::string(marker));
    return response;
}

} // namespace norvek::bridge
