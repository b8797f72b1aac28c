/*
 * Turns capabilities into an access table. For each capability, its label globs and remote URL
 * patterns become a list of grants, with the local grant first. A fresh Expander then resolves its
 * permission references through the manifests, and the grant list is appended under
 * "plugin:<service>|<command>" for every allowed and every denied command. The Expander walks
 * references recursively with a depth limit and returns each distinct permission once, in
 * first-reached order. The first error aborts the whole resolution with a message prefixed by the
 * capability's identifier.
 */
#include "config/access_table.hpp"

#include <set>
#include <utility>

namespace norvek::config {

namespace {

// A chain of set references nested deeper than this is reported as a cycle, even if the chain has
// none.
constexpr int max_reference_depth = 16;

struct ResolvedPermission {
    const PermissionManifest* manifest;
    const Permission* permission;
};

class Expander {
public:
    explicit Expander(const PermissionManifests& manifests) : m_manifests(manifests) {}

    // Top-level references are expanded with no current manifest; the first failure returns the
    // message fail stored, and results gathered so far are discarded.
    std::expected<std::vector<ResolvedPermission>, std::string> expand(const std::vector<std::string>& references)
    {
        for (const std::string& reference : references) {
            if (!expand_reference(reference, nullptr, 0))
                return std::unexpected(m_error);
        }
        return std::move(m_result);
    }

private:
    bool fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

    bool expand_reference(const std::string& reference, const PermissionManifest* current, int depth)
    {
        if (depth > max_reference_depth)
            return fail("permission reference \"" + reference + "\" is part of a cycle");
        // A bare identifier resolves in the manifest being expanded, so it is valid only among a
        // set's members, never as a top-level reference.
        if (reference.find(':') == std::string::npos) {
            if (!current)
                return fail("permission reference \"" + reference + "\" names no manifest");
            return expand_identifier(*current, reference, depth);
        }
        // A reference equal to a whole manifest key, colons included, names that manifest's
        // default; only otherwise is the last colon the split point. For "a:b:c" with no manifest
        // "a:b:c", manifest "a:b" and identifier "c" are looked up.
        if (auto whole = m_manifests.find(reference); whole != m_manifests.end())
            return expand_identifier(whole->second, "default", depth);
        const std::size_t colon = reference.rfind(':');
        auto manifest = m_manifests.find(std::string_view(reference).substr(0, colon));
        if (manifest == m_manifests.end())
            return fail("permission reference \"" + reference + "\" names no known manifest");
        return expand_identifier(manifest->second, reference.substr(colon + 1), depth);
    }

    bool expand_identifier(const PermissionManifest& manifest, const std::string& identifier, int depth)
    {
        const PermissionSet* set = nullptr;
        // When the manifest has no default set, "default" falls through to a set or a permission
        // literally named "default".
        if (identifier == "default" && manifest.default_set)
            set = &*manifest.default_set;
        else if (auto named = manifest.sets.find(identifier); named != manifest.sets.end())
            set = &named->second;
        if (set) {
            for (const std::string& member : set->members) {
                // Members resolve with this manifest as the current one, one level deeper, which
                // is how a cycle eventually trips the depth limit.
                if (!expand_reference(member, &manifest, depth + 1))
                    return false;
            }
            return true;
        }
        auto permission = manifest.permissions.find(identifier);
        if (permission == manifest.permissions.end())
            return fail("manifest \"" + manifest.key + "\" has no permission or set \"" + identifier + "\"");
        // A permission reached along two paths still grants once.
        if (m_seen.emplace(manifest.key, identifier).second)
            m_result.push_back({&manifest, &permission->second});
        return true;
    }

    const PermissionManifests& m_manifests;
    std::vector<ResolvedPermission> m_result;
    std::set<std::pair<std::string, std::string>> m_seen;
    std::string m_error;
};

std::expected<std::vector<LabelGlob>, std::string> compile_globs(const std::vector<std::string>& patterns)
{
    std::vector<LabelGlob> globs;
    for (const std::string& pattern : patterns) {
        auto glob = LabelGlob::compile(pattern);
        if (!glob)
            return std::unexpected(glob.error());
        globs.push_back(std::move(*glob));
    }
    return globs;
}

} // namespace

std::expected<AccessTable, std::string> resolve_access_table(const PermissionManifests& manifests,
                                                             const std::vector<Capability>& capabilities)
{
    AccessTable table;
    for (const Capability& capability : capabilities) {
        const std::string context = "capability \"" + capability.identifier + "\": ";
        auto windows = compile_globs(capability.windows);
        if (!windows)
            return std::unexpected(context + windows.error());
        auto webviews = compile_globs(capability.webviews);
        if (!webviews)
            return std::unexpected(context + webviews.error());

        std::vector<Grant> grants;
        // Every command of this capability gets copies of this same list, so its local grant
        // always precedes its remote grants, which follow remote_urls order.
        if (capability.local)
            grants.push_back(Grant{OriginKind::local, std::nullopt, "", *windows, *webviews, std::nullopt});
        for (const std::string& source : capability.remote_urls) {
            auto pattern = UrlPattern::compile(source);
            if (!pattern)
                return std::unexpected(context + pattern.error());
            grants.push_back(Grant{OriginKind::remote, std::move(*pattern), source, *windows, *webviews, std::nullopt});
        }

        auto permissions = Expander(manifests).expand(capability.permissions);
        if (!permissions)
            return std::unexpected(context + permissions.error());
        for (const ResolvedPermission& resolved : *permissions) {
            // The key prefix uses service_name of the manifest key rather than the key itself; a
            // permission allowing "notify" files its grants under "plugin:" + that name +
            // "|notify".
            const std::string prefix = "plugin:" + service_name(resolved.manifest->key) + "|";
            for (const std::string& command : resolved.permission->allowed_commands) {
                // Grants for one command from several capabilities accumulate here in capability
                // order, which is the order decide returns them in.
                auto& list = table.allow[prefix + command];
                list.insert(list.end(), grants.begin(), grants.end());
            }
            for (const std::string& command : resolved.permission->denied_commands) {
                auto& list = table.deny[prefix + command];
                list.insert(list.end(), grants.begin(), grants.end());
            }
        }
    }
    return table;
}

} // namespace norvek::config
