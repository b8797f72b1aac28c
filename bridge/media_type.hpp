#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvek::bridge {

// A media type as a Content-Type header carries it: type "/" subtype, then
// any number of ";" parameters (token "=" token or quoted string).
struct MediaType {
    // "type/subtype" in lower case, what the transport compares.
    std::string essence;
};

std::optional<MediaType> parse_media_type(std::string_view text);

} // namespace norvek::bridge
