/*
 * Serves the channel's fetch command. It reads a numeric id from the invocation's channel-id
 * header, takes the kept reply out of the store and answers with its JSON text or its raw bytes.
 * Because take removes the entry, a second fetch with the same id gets "data not found".
 */
#include "bridge/channel_service.hpp"

#include <charconv>

#include "bridge/protocol.hpp"
#include "config/ascii_case.hpp"

namespace norvek::bridge {

namespace {

std::optional<std::uint64_t> channel_id(const Invocation& invocation)
{
    auto found = invocation.headers.find(config::ascii_lowercase(channel_id_header));
    if (found == invocation.headers.end())
        return std::nullopt;
    const std::string& text = found->second;
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // No id for an empty value, a sign or other non-digit ("-1", "+5"), trailing characters
    // ("12a"), or a number above 2^64-1.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

} // namespace

Service channel_service(ChannelStore& store)
{
    Service service;
    service.name = std::string(channel_service_name);
    service.handle = [&store](shell::AppHandle&, Invocation& invocation, ReplyHandle reply) {
        // Returning false for any other command leads the dispatcher to reply "not found".
        if (invocation.command != "fetch")
            return false;
        auto id = channel_id(invocation);
        if (!id) {
            reply.reject("missing channel id header");
            return true;
        }
        auto kept = store.take(*id);
        if (!kept) {
            reply.reject("data not found");
            return true;
        }
        if (kept->is_json)
            reply.respond_json_text(std::move(kept->json));
        else
            reply.respond_bytes(std::move(kept->bytes));
        return true;
    };
    return service;
}

} // namespace norvek::bridge
