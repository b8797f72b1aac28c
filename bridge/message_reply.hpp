#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/channel_store.hpp"
#include "bridge/reply_handle.hpp"

namespace norvek::bridge {

// The page's global bridge object, as evaluated scripts name it.
inline constexpr std::string_view page_bridge_object = "window.__NORVEK_BRIDGE__";

// Replies on the message transport are scripts evaluated in the page. Script
// evaluation is slow for large texts, so:
// - JSON texts under this size are evaluated inline on the channel path;
inline constexpr std::size_t inline_json_limit = 8192;
// - byte replies under this size are evaluated inline as an ArrayBuffer;
inline constexpr std::size_t inline_bytes_limit = 1024;
// - larger objects and arrays evaluated inline are parsed from a string
//   literal by JSON.parse, which the engine reads much faster than an object
//   literal, as long as the literal stays below the engine's string limit.
inline constexpr std::size_t json_parse_threshold = 10240;
inline constexpr std::size_t max_string_literal = (std::size_t(1) << 30) - 2;

// runCallback(id, <value>) for a JSON text written by the shell.
std::string run_callback_script(std::uint32_t id, std::string_view json_text);

// Asks the page to fetch a kept reply through the channel-fetch command and
// hand the result to the callback (or the failure to the error callback).
std::string channel_fetch_script(std::uint32_t success, std::uint32_t error, std::uint64_t channel_id);

// How one reply reaches the page: a script to evaluate now, or a reply to keep
// for the page to fetch (the script then comes from channel_fetch_script).
using MessageDelivery = std::variant<std::string, KeptReply>;

struct MessageReplyContext {
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
    // The page said that its scheme transport failed: it cannot fetch.
    bool scheme_blocked = false;
    // The reply is itself a fetch of a kept reply.
    bool channel_fetch = false;
};

MessageDelivery plan_message_reply(Reply reply, const MessageReplyContext& context);

} // namespace norvek::bridge
