#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// A grant statement of the application: which pages (its own local pages,
// and remote pages whose URL matches one of the patterns) in which windows
// and web views get which permissions.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;  // label globs
    std::vector<std::string> webviews; // label globs
    bool local = false;
    std::vector<std::string> remote_urls; // URL pattern constructor strings
    std::vector<std::string> permissions; // permission references
};

// The application's two capabilities: the core services' defaults for its
// own pages in the main window, and the notification defaults for its own
// pages and for https pages of the dashboard's origin or of any subdomain of
// the maker's domain.
std::expected<std::vector<Capability>, std::string> application_capabilities(std::string_view dashboard_url,
                                                                             std::string_view maker_domain);

// Writes text so that a URL pattern reads it literally.
std::string escape_pattern_text(std::string_view text);

} // namespace norvek::config
