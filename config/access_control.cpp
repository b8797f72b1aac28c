/*
 * Answers per-call access questions from a table resolved once. build turns the built-in manifests
 * and the application's capabilities into allow and deny maps keyed by command. decide refuses any
 * key in the deny map and filters the allow entry's grants by caller origin and by window or web
 * view label. A failure while building returns the error text instead of a partially filled
 * checker.
 */
#include "config/access_control.hpp"

#include "config/app_settings.hpp"
#include "config/capabilities.hpp"

namespace norvek::config {

namespace {

bool origin_matches(const Grant& grant, const CallingOrigin& origin)
{
    // Origin kinds must agree first; a local grant then matches with no URL check at all.
    if (grant.origin != origin.kind)
        return false;
    if (origin.kind == OriginKind::local)
        return true;
    // A remote page is granted only what a pattern matching its URL names; a
    // remote caller whose URL is unknown matches no pattern.
    return grant.pattern && origin.url && grant.pattern->matches(*origin.url);
}

bool labels_match(const Grant& grant, std::string_view window_label, std::string_view webview_label)
{
    // A grant applies when any web view glob or any window glob matches, so a grant whose two glob
    // lists are both empty matches no caller.
    for (const LabelGlob& glob : grant.webviews) {
        if (glob.matches(webview_label))
            return true;
    }
    for (const LabelGlob& glob : grant.windows) {
        if (glob.matches(window_label))
            return true;
    }
    return false;
}

} // namespace

AccessControl::AccessControl() : m_lock(std::make_unique<std::mutex>()) {}

std::expected<AccessControl, std::string> AccessControl::build()
{
    return build(dashboard_url(), maker_domain());
}

std::expected<AccessControl, std::string> AccessControl::build(std::string_view dashboard_url,
                                                               std::string_view maker_domain)
{
    auto capabilities = application_capabilities(dashboard_url, maker_domain);
    if (!capabilities)
        return std::unexpected(capabilities.error());
    AccessControl control;
    // The manifests are stored before the table is resolved from them, and are kept so that
    // manifests() can expose them later.
    control.m_manifests = builtin_permission_manifests();
    auto table = resolve_access_table(control.m_manifests, *capabilities);
    if (!table)
        return std::unexpected(table.error());
    control.m_table = std::move(*table);
    return control;
}

std::vector<Grant> AccessControl::decide(std::string_view command_key, std::string_view window_label,
                                         std::string_view webview_label, const CallingOrigin& origin) const
{
    // A moved-from checker has a null mutex pointer and refuses every command instead of locking
    // through it.
    if (!m_lock)
        return {};
    std::lock_guard guard(*m_lock);
    // A deny entry for the key refuses the call whatever grants its allow entry holds, regardless
    // of origin or labels.
    if (m_table.deny.contains(command_key))
        return {};
    auto entry = m_table.allow.find(command_key);
    if (entry == m_table.allow.end())
        return {};
    std::vector<Grant> granted;
    for (const Grant& grant : entry->second) {
        if (origin_matches(grant, origin) && labels_match(grant, window_label, webview_label))
            granted.push_back(grant);
    }
    return granted;
}

} // namespace norvek::config
