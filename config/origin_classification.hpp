#pragma once

#include <string_view>

#include "config/origin.hpp"
#include "config/url.hpp"

namespace norvek::config {

// The scheme under which the shell serves its own content; pages at
// norvek://localhost are the application's own.
inline constexpr std::string_view local_content_scheme = "norvek";

// Decides whether a calling page is one of the application's own: a page of
// the local content scheme on host "localhost", or a page with the same
// scheme, host and port as the application URL (whatever its path). The
// application registers no URL schemes of its own beyond those, so every
// other page is remote.
OriginKind classify_origin(const Url& page, const Url& application_url);

} // namespace norvek::config
