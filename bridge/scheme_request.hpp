#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/payload.hpp"
#include "bridge/reply_handle.hpp"

namespace norvek::bridge {

// The scheme transport's side of a request, free of WebKit: what a request
// is checked for, in order, and what each answer looks like.

enum class SchemeMethod { options, post, other };
SchemeMethod classify_method(std::string_view method);

// Header names in lower case, as in an Invocation.
using HeaderMap = std::map<std::string, std::string>;

// Everything a POST says before its body.
struct RequestHead {
    std::string command;
    std::string media_type;      // lower-case essence, e.g. "application/json"
    std::string media_type_text; // as sent, for messages
    std::string invoke_key;
    std::string origin;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
};

// Checks 1 to 6: command from the path, content type, invoke-key header,
// Origin header, the two callback headers. The first failure is the message
// the page receives.
std::expected<RequestHead, std::string> parse_request_head(std::string_view percent_encoded_path,
                                                           const HeaderMap& headers);

// Check 7, the body by the media type. Only run once the invoke key was found
// right: a page without the key never makes the shell read a body.
std::expected<Payload, std::string> parse_request_body(const RequestHead& head, Bytes body);

// The command of a request path: without its leading "/", percent-decoded,
// invalid UTF-8 replaced by U+FFFD.
std::string command_from_path(std::string_view percent_encoded_path);

struct SchemeResponse {
    unsigned status = 200;
    std::string reason = "OK";
    std::string content_type;
    // Every header, Content-Type and the cross-origin ones included.
    std::vector<std::pair<std::string, std::string>> headers;
    // A JSON or plain text, or raw bytes; kept as made, never copied.
    std::variant<std::string, Bytes> body;

    std::string_view body_view() const;
};

SchemeResponse options_response();
SchemeResponse method_not_allowed_response();
// A request that failed its checks, or whose web view is gone.
SchemeResponse failure_response(std::string_view message);
SchemeResponse reply_response(Reply reply);

inline constexpr std::string_view method_not_allowed_text = "only POST and OPTIONS are allowed";
inline constexpr std::string_view webview_gone_text = "failed to acquire webview reference";

} // namespace norvek::bridge
