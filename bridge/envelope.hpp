#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "bridge/payload.hpp"

namespace norvek::bridge {

// A call posted to the message handler:
// {"cmd", "callback", "error", "payload", "options": {"headers",
//  "customProtocolIpcBlocked"}, "invokeKey"}.
struct Envelope {
    std::string command;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
    Json payload;
    // Names in lower case.
    std::map<std::string, std::string> headers;
    bool scheme_blocked = false;
    std::string invoke_key;
};

// The error is the text the page's console shows.
std::expected<Envelope, std::string> parse_envelope(std::string_view text);

} // namespace norvek::bridge
