#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "bridge/scheme_request.hpp"

namespace norvek::bridge {

// Registers the "ipc" scheme on the web context. It is marked secure (an
// https page may call it without a mixed-content block) and CORS-enabled
// (pages of any origin can read its answers; the access table decides what
// they may do).
void register_ipc_scheme(WebKitWebContext* context);

// Registers a scheme as secure and CORS-enabled, as the bridge's own schemes are.
void allow_scheme_from_pages(WebKitWebContext* context, std::string_view scheme);

// Answers a scheme request with a response made by the transport.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

} // namespace norvek::bridge
