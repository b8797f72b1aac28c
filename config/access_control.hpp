#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_table.hpp"
#include "config/origin.hpp"
#include "config/permission_manifests.hpp"

namespace norvek::config {

// The access checker: which page may call which service command. Built once
// at start-up from the manifests and capabilities, read-only afterwards, and
// shared by the bridges of all web views under one lock held per decision.
// A default-constructed checker has an empty table and refuses everything.
class AccessControl {
public:
    AccessControl();

    // From the built-in manifests and the application's capabilities, for
    // the dashboard URL and maker's domain compiled into this build.
    static std::expected<AccessControl, std::string> build();
    static std::expected<AccessControl, std::string> build(std::string_view dashboard_url,
                                                           std::string_view maker_domain);

    // The grants that let this page call the command, in table order; empty
    // means refused. The key is the command name exactly as the page sent it.
    std::vector<Grant> decide(std::string_view command_key, std::string_view window_label,
                              std::string_view webview_label, const CallingOrigin& origin) const;

    bool has_app_acl() const { return m_table.has_app_acl; }
    const AccessTable& table() const { return m_table; }
    const PermissionManifests& manifests() const { return m_manifests; }

private:
    PermissionManifests m_manifests;
    AccessTable m_table;
    std::unique_ptr<std::mutex> m_lock;
};

} // namespace norvek::config
