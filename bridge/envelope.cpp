/*
 * Turns the JSON text the page posts to the message handler into an Envelope, or into the first
 * problem found, phrased as the text the page's console shows. parse_envelope parses the text and
 * then reads cmd, callback, error, payload, options and the invoke key in that order, so the
 * earliest failing field decides the message. The anonymous helpers each look up one member and
 * word a missing-field, type or range error that names it. Options write headers and the scheme
 * flag straight into the envelope being built.
 */
#include "bridge/envelope.hpp"

#include <limits>

#include "bridge/arguments.hpp"
#include "bridge/protocol.hpp"
#include "config/ascii_case.hpp"

namespace norvek::bridge {

namespace {

std::string missing(std::string_view member)
{
    return "missing field `" + std::string(member) + "`";
}

// Returns a pointer into the object so that callers can check the type before copying anything;
// the pointer is valid only while the object is left unchanged.
std::expected<const Json*, std::string> member(const Json& object, std::string_view name)
{
    auto found = object.find(name);
    if (found == object.end())
        return std::unexpected(missing(name));
    return &*found;
}

std::expected<std::string, std::string> text_member(const Json& object, std::string_view name)
{
    auto value = member(object, name);
    if (!value)
        return std::unexpected(value.error());
    if (!(*value)->is_string())
        return std::unexpected(invalid_type(**value, "a string") + " for field `" + std::string(name) + "`");
    return (*value)->get<std::string>();
}

// Accepts only non-negative integers that fit in 32 bits. For example, 4294967295 passes, while
// 4294967296 and -1 get the invalid value message and 1.0 or "1" get the invalid type message.
std::expected<std::uint32_t, std::string> callback_member(const Json& object, std::string_view name)
{
    auto value = member(object, name);
    if (!value)
        return std::unexpected(value.error());
    const Json& number = **value;
    if (number.is_number_unsigned() && number.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(number.get<std::uint64_t>());
    if (number.is_number_integer() || number.is_number_unsigned()) {
        return std::unexpected("invalid value: " + describe_json_value(number) + ", expected u32 for field `" +
                               std::string(name) + "`");
    }
    return std::unexpected(invalid_type(number, "u32") + " for field `" + std::string(name) + "`");
}

std::expected<void, std::string> read_options(const Json& options, Envelope& envelope)
{
    // A null options member counts as absent, so a page may send options: null.
    if (options.is_null())
        return {};
    if (!options.is_object())
        return std::unexpected(invalid_type(options, "struct CallOptions") + " for field `options`");
    // A missing or null headers member leaves the map untouched. Names are lower-cased on the way
    // in, so "Content-Type" and "content-type" land on one key, and whichever is visited later
    // wins.
    if (auto headers = options.find("headers"); headers != options.end() && !headers->is_null()) {
        if (!headers->is_object())
            return std::unexpected(invalid_type(*headers, "a map") + " for field `headers`");
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string())
                return std::unexpected(invalid_type(value, "a string") + " for header `" + name + "`");
            envelope.headers[config::ascii_lowercase(name)] = value.get<std::string>();
        }
    }
    if (auto blocked = options.find("customProtocolIpcBlocked"); blocked != options.end() && !blocked->is_null()) {
        if (!blocked->is_boolean())
            return std::unexpected(invalid_type(*blocked, "a boolean") + " for field `customProtocolIpcBlocked`");
        envelope.scheme_blocked = blocked->get<bool>();
    }
    return {};
}

} // namespace

std::expected<Envelope, std::string> parse_envelope(std::string_view text)
{
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    if (!json.is_object())
        return std::unexpected(invalid_type(json, "struct Envelope"));

    Envelope envelope;
    auto command = text_member(json, "cmd");
    if (!command)
        return std::unexpected(command.error());
    envelope.command = std::move(*command);

    auto success = callback_member(json, "callback");
    if (!success)
        return std::unexpected(success.error());
    envelope.success_callback = *success;
    auto error = callback_member(json, "error");
    if (!error)
        return std::unexpected(error.error());
    envelope.error_callback = *error;

    // Only presence is checked here, so any JSON value, null included, is a valid payload. The
    // value is then moved out of the document, and later steps read only other members of it.
    auto payload = member(json, "payload");
    if (!payload)
        return std::unexpected(payload.error());
    envelope.payload = std::move(json["payload"]);

    // An absent options member keeps the defaults: no headers and scheme_blocked false.
    if (auto options = json.find("options"); options != json.end()) {
        if (auto read = read_options(*options, envelope); !read)
            return std::unexpected(read.error());
    }

    // The invoke key is read last, so an envelope that is wrong elsewhere reports that error even
    // when the key is also missing.
    auto key = text_member(json, envelope_key_member);
    if (!key)
        return std::unexpected(key.error());
    envelope.invoke_key = std::move(*key);
    return envelope;
}

} // namespace norvek::bridge
