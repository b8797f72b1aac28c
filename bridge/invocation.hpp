#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <vector>

#include "bridge/duplicate_keys.hpp"
#include "bridge/payload.hpp"

namespace norvek::bridge {

// One page call as a transport hands it to the dispatcher.
struct Invocation {
    // The full name as sent; a service sees only the part after "|".
    std::string command;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
    // The origin used by the access check: the Origin header (scheme
    // transport) or the page's URL (message transport).
    std::string page_url;
    Payload payload = Json::object();
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string invoke_key;
    // Keys that the page's JSON text holds twice in one object, relative to
    // the payload. The parsed payload keeps only the last occurrence, so a
    // command that refuses repeated fields asks here; the text is scanned only
    // then, not on every call. Empty for a bytes payload.
    std::function<std::vector<DuplicateKey>()> repeated_keys;
    std::string window_label;
    std::string webview_label;
};

} // namespace norvek::bridge
