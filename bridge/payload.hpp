#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

namespace norvek::bridge {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// What a page sends as arguments and what a command sends back: a JSON value,
// or raw bytes (arguments only over the scheme transport).
using Payload = std::variant<Json, Bytes>;

} // namespace norvek::bridge
