/*
 * Extracts command arguments from an invocation's JSON payload and builds the exact error texts
 * the page receives when an argument is missing or has the wrong type. json_argument does the
 * shared checks: a named key, a JSON rather than bytes payload, an object payload and a present
 * key. string_argument adds a type check whose message comes from describe_json_value.
 * optional_argument is more lenient: a non-object payload, a missing key or a null value give an
 * empty optional rather than an error.
 */
#include "bridge/arguments.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "bridge/string_escapes.hpp"

namespace norvek::bridge {

namespace {

// The way the JSON reader quotes a text it found: escapes for quotes,
// backslashes and control characters, everything else as it is.
std::string quoted_text(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        // Any character with a non-empty short escape uses it as given; the control-character
        // branch below applies only to characters without one.
        if (std::string_view escape = short_escape(c); !escape.empty()) {
            out += escape;
        } else if (c < 0x20 || c == 0x7f) {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
            out += buffer;
        } else {
            // Bytes of 0x80 and above are copied unchanged, so UTF-8 sequences pass through
            // intact.
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string float_text(double value)
{
    // NaN and the infinities get fixed spellings and never reach to_chars.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Shortest round-trip form: 2.5 gives "2.5" and 1e20 gives "1e+20", while 2 gives "2" and only
    // then gets the suffix below.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    // A float always shows that it is one: 2.0, never 2.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

std::string missing_key(std::string_view command, std::string_view key)
{
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload(std::string_view command, std::string_view key)
{
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

} // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string describe_json_value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // The JSON library stores non-negative integers read from text as unsigned, so most positive
    // integers take this branch.
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
        return "string " + quoted_text(value.get_ref<const std::string&>());
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::object:
        return "map";
    case Json::value_t::binary:
        return "byte array";
    // A discarded value has no description of its own and falls through to "unknown value".
    case Json::value_t::discarded:
        break;
    }
    return "unknown value";
}

std::string invalid_type(const Json& found, std::string_view expected)
{
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::expected<Json, std::string> json_argument(const Invocation& invocation, std::string_view command,
                                               std::string_view key)
{
    // An empty key is refused before the payload is examined, so the detail names the command
    // rather than a key.
    if (key.empty()) {
        return std::unexpected(invalid_args(key, command,
                                            "command " + std::string(command) +
                                                " has an argument with no name with a non-optional value"));
    }
    const Json* payload = std::get_if<Json>(&invocation.payload);
    if (!payload)
        return std::unexpected(invalid_args(key, command, bytes_payload(command, key)));
    // A non-object payload (array, string, null) is reported with exactly the same text as a
    // missing key.
    if (!payload->is_object())
        return std::unexpected(invalid_args(key, command, missing_key(command, key)));
    auto found = payload->find(key);
    if (found == payload->end())
        return std::unexpected(invalid_args(key, command, missing_key(command, key)));
    return *found;
}

std::expected<std::string, std::string> string_argument(const Invocation& invocation, std::string_view command,
                                                        std::string_view key)
{
    auto value = json_argument(invocation, command, key);
    if (!value)
        return std::unexpected(value.error());
    // Example: {"name": 5} gives: invalid args `name` for command `c`: invalid type: integer `5`,
    // expected a string.
    if (!value->is_string())
        return std::unexpected(invalid_args(key, command, invalid_type(*value, "a string")));
    return value->get<std::string>();
}

std::expected<std::optional<Json>, std::string> optional_argument(const Invocation& invocation,
                                                                  std::string_view command, std::string_view key)
{
    // Unlike json_argument there is no empty-key check here; an empty key is simply looked up.
    const Json* payload = std::get_if<Json>(&invocation.payload);
    if (!payload)
        return std::unexpected(invalid_args(key, command, bytes_payload(command, key)));
    if (!payload->is_object())
        return std::optional<Json>();
    auto found = payload->find(key);
    // An explicit null counts as absent, so {"x": null} and {} give the same empty result.
    if (found == payload->end() || found->is_null())
        return std::optional<Json>();
    return std::optional<Json>(*found);
}

} // namespace norvek::bridge
