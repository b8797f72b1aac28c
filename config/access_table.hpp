#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/capabilities.hpp"
#include "config/label_glob.hpp"
#include "config/origin.hpp"
#include "config/permission_manifests.hpp"
#include "config/url_pattern.hpp"

namespace norvek::config {

// One way a command is granted: to local pages, or to remote pages whose URL
// matches the pattern; in windows or web views whose labels match.
struct Grant {
    OriginKind origin = OriginKind::local;
    std::optional<UrlPattern> pattern; // remote grants only
    std::string pattern_source;        // remote grants only
    std::vector<LabelGlob> windows;
    std::vector<LabelGlob> webviews;
    std::optional<std::uint64_t> scope;
};

// Allowed and denied scope values, each a JSON text.
struct ScopeValues {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};

// Command key ("plugin:" + service + "|" + command) to its grants in order.
using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

struct AccessTable {
    GrantTable allow;
    GrantTable deny;
    std::map<std::uint64_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues> global_scopes;
    // Whether the application declares a manifest for its own commands; when
    // it does not, the bridge never refuses them.
    bool has_app_acl = false;
};

// Resolves the capabilities against the manifests into the table: every
// permission reference is expanded (a manifest key alone names its default
// set, "key:id" a set or permission of that manifest, a bare identifier a
// permission of the manifest being expanded), and every allowed command gets
// a local grant if the capability covers local pages, then one remote grant
// per URL pattern, in the capability's order. Denied commands go to the deny
// table the same way. An unknown reference, a reference cycle, or a label or
// URL pattern that does not compile is an error; no partial table results.
std::expected<AccessTable, std::string> resolve_access_table(const PermissionManifests& manifests,
                                                             const std::vector<Capability>& capabilities);

} // namespace norvek::config
