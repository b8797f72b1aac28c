#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace norvek::bridge {

// Argument extraction as every command does it. Errors are the full text the
// page receives, for example:
//   invalid args `name` for command `set_app_icon`: command set_app_icon missing required key name

// "invalid args `<key>` for command `<command>`: <detail>"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

// The JSON reader's description of a value that has the wrong type:
// null, boolean `true`, integer `5`, floating point `1.5`, string "abc", sequence, map.
std::string describe_json_value(const Json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type(const Json& found, std::string_view expected);

// The value under the key, whatever its type (bytes payload, missing key and
// non-object payload are errors).
std::expected<Json, std::string> json_argument(const Invocation& invocation, std::string_view command,
                                               std::string_view key);

// The value under the key, which must be a JSON string.
std::expected<std::string, std::string> string_argument(const Invocation& invocation, std::string_view command,
                                                        std::string_view key);

// An optional parameter: absent, null, or a payload that is not an object give
// nothing; a bytes payload is an error as for required parameters.
std::expected<std::optional<Json>, std::string> optional_argument(const Invocation& invocation,
                                                                  std::string_view command, std::string_view key);

} // namespace norvek::bridge
