#include "config/capabilities.hpp"

#include "config/app_settings.hpp"
#include "config/url.hpp"

namespace norvek::config {

std::string escape_pattern_text(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::expected<std::vector<Capability>, std::string> application_capabilities(std::string_view dashboard_url,
                                                                             std::string_view maker_domain)
{
    auto dashboard = parse_url(dashboard_url);
    if (!dashboard || !dashboard->has_host || dashboard->host.empty())
        return std::unexpected("the dashboard URL \"" + std::string(dashboard_url) + "\" has no host");
    // The maker's domain must be a host name and nothing more, or the pattern
    // built from it would say something else than intended.
    auto domain = parse_url("https://" + std::string(maker_domain) + "/");
    if (maker_domain.empty() || maker_domain.find_first_of("/\\?#@:") != std::string_view::npos || !domain ||
        domain->path != "/")
        return std::unexpected("the maker's domain \"" + std::string(maker_domain) + "\" is not a host name");

    // The dashboard's own origin: scheme, host and port, any path.
    std::string dashboard_pattern = dashboard->scheme + "://" + escape_pattern_text(dashboard->host);
    if (dashboard->port)
        dashboard_pattern += ":" + std::to_string(*dashboard->port);
    dashboard_pattern += "/*";
    // Any subdomain of the maker's domain, at any depth, over https on the
    // default port; the bare domain itself does not match.
    const std::string subdomain_pattern = "https://*." + escape_pattern_text(domain->host) + "/*";

    return std::vector<Capability>{
        Capability{
            .identifier = "core-services",
            .windows = {main_window_label},
            .webviews = {},
            .local = true,
            .remote_urls = {},
            .permissions = {"core:default"},
        },
        Capability{
            .identifier = "notifications",
            .windows = {main_window_label},
            .webviews = {},
            .local = true,
            .remote_urls = {dashboard_pattern, subdomain_pattern},
            .permissions = {"notification:default"},
        },
    };
}

} // namespace norvek::config
