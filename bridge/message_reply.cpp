/*
 * Decides how a reply on the message transport reaches the page and builds the scripts that carry
 * it. plan_message_reply picks between an inline runCallback script and a KeptReply, which the
 * caller stores and the page fetches through channel_fetch_script. run_callback_script chooses
 * between a JSON.parse string literal and plain JSON text.
 */
#include "bridge/message_reply.hpp"

#include "bridge/protocol.hpp"
#include "bridge/script_text.hpp"

namespace norvek::bridge {

namespace {

std::string callback_prefix(std::uint32_t id)
{
    return std::string(page_bridge_object) + ".runCallback(" + std::to_string(id) + ", ";
}

bool is_object_or_array(std::string_view json)
{
    return !json.empty() && (json.front() == '{' || json.front() == '[');
}

std::string byte_numbers(const Bytes& bytes)
{
    std::string out = "[";
    // Allows up to three digits and a comma per byte, plus the two brackets.
    out.reserve(bytes.size() * 4 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(bytes[i]);
    }
    out += ']';
    return out;
}

} // namespace

std::string run_callback_script(std::uint32_t id, std::string_view json)
{
    // For example, a 20000-byte object text goes through JSON.parse when its single-quoted literal
    // stays under max_string_literal. A 20000-byte string, or a literal that is too long, is
    // written as plain text instead.
    if (json.size() > json_parse_threshold && is_object_or_array(json)) {
        std::string literal = js_single_quoted_literal(json);
        if (literal.size() < max_string_literal)
            return callback_prefix(id) + "JSON.parse(" + literal + "))";
    }
    return callback_prefix(id) + js_safe_json_text(json) + ")";
}

std::string channel_fetch_script(std::uint32_t success, std::uint32_t error, std::uint64_t channel_id)
{
    const std::string bridge(page_bridge_object);
    return bridge + ".invoke(" + js_string_literal(channel_fetch_command) + ", undefined, {headers: {" +
           js_string_literal(channel_id_header) + ": " + js_string_literal(std::to_string(channel_id)) +
           "}}).then((value) => " + bridge + ".runCallback(" + std::to_string(success) + ", value), (error) => " +
           bridge + ".runCallback(" + std::to_string(error) + ", error))";
}

MessageDelivery plan_message_reply(Reply reply, const MessageReplyContext& context)
{
    if (reply.kind == Reply::Kind::error) {
        const Json* value = std::get_if<Json>(&reply.body);
        // Errors are never kept. A bytes body has no JSON value, so it reports null.
        return run_callback_script(context.error_callback, value ? json_text(*value) : "null");
    }

    const std::uint32_t id = context.success_callback;
    // A reply to a fetch is never kept again, so fetching cannot lead to another fetch. A page
    // whose scheme transport failed cannot fetch at all.
    const bool may_keep = !context.scheme_blocked && !context.channel_fetch;

    if (Json* value = std::get_if<Json>(&reply.body)) {
        // A prewritten string already holds JSON text, so it is moved out rather than quoted a
        // second time.
        std::string json =
            reply.prewritten_json && value->is_string() ? std::move(value->get_ref<std::string&>()) : json_text(*value);
        // Only objects and arrays of 8192 bytes or more are kept; smaller ones and scalars go
        // inline.
        if (may_keep && is_object_or_array(json) && json.size() >= inline_json_limit)
            return KeptReply{.is_json = true, .json = std::move(json)};
        return run_callback_script(id, json);
    }

    Bytes& bytes = std::get<Bytes>(reply.body);
    // Without the channel the bytes go as the JSON array of their numbers,
    // which a large reply reaches the page through JSON.parse like any array.
    if (!may_keep)
        return run_callback_script(id, byte_numbers(bytes));
    if (bytes.size() < inline_bytes_limit)
        return callback_prefix(id) + "new Uint8Array(" + byte_numbers(bytes) + ").buffer)";
    return KeptReply{.bytes = std::move(bytes)};
}

} // namespace norvek::bridge
