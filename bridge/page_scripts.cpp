/*
 * Fills the quoted "@NAME@" placeholders of the page scripts with JavaScript string literals: the
 * platform and invoke key once in prepare, the window and webview labels per web view in
 * for_webview. Each placeholder must occur exactly once, and prepare checks this up front so later
 * filling cannot fail.
 */
#include "bridge/page_scripts.hpp"

#include "bridge/page/core_js.hpp"
#include "bridge/page/transport_js.hpp"
#include "bridge/script_text.hpp"

namespace norvek::bridge {

namespace {

// The platform marker the page can read from the bridge's plugins object.
constexpr std::string_view platform = "linux";

} // namespace

std::expected<std::string, std::string> fill_placeholder(std::string_view script, std::string_view name,
                                                         std::string_view value)
{
    // The quotes are part of the placeholder, so the whole "\"@PLATFORM@\"" text, quotes included,
    // is replaced by js_string_literal(value).
    const std::string placeholder = "\"@" + std::string(name) + "@\"";
    auto at = script.find(placeholder);
    if (at == std::string_view::npos)
        return std::unexpected("the page script has no placeholder " + placeholder);
    std::string out;
    const std::string literal = js_string_literal(value);
    out.reserve(script.size() + literal.size());
    out.append(script.substr(0, at));
    out.append(literal);
    out.append(script.substr(at + placeholder.size()));
    // The tail after the first occurrence is copied unchanged, so a second occurrence there is
    // found in `out`.
    if (out.find(placeholder) != std::string::npos)
        return std::unexpected("the page script has the placeholder " + placeholder + " more than once");
    return out;
}

std::expected<PageScripts, std::string> PageScripts::prepare(std::string_view invoke_key)
{
    PageScripts scripts;
    auto core = fill_placeholder(page::core_js, "PLATFORM", platform);
    if (!core)
        return std::unexpected(core.error());
    auto transport = fill_placeholder(page::transport_js, "INVOKE_KEY", invoke_key);
    if (!transport)
        return std::unexpected(transport.error());
    // Checked here once, so that filling them per web view cannot fail.
    for (std::string_view label : {"WINDOW_LABEL", "WEBVIEW_LABEL"}) {
        // Filling with "" only tests that each label placeholder exists once; the result is
        // discarded.
        if (!fill_placeholder(*core, label, ""))
            return std::unexpected("the page script has no placeholder for " + std::string(label));
    }
    scripts.m_core = std::move(*core);
    scripts.m_transport = std::move(*transport);
    return scripts;
}

std::string PageScripts::for_webview(std::string_view window_label, std::string_view webview_label) const
{
    // prepare has checked both placeholders in m_core, so value_or only guards; on failure the
    // unfilled text would be kept.
    std::string core = fill_placeholder(m_core, "WINDOW_LABEL", window_label).value_or(m_core);
    core = fill_placeholder(core, "WEBVIEW_LABEL", webview_label).value_or(core);
    return core + "\n" + m_transport;
}

} // namespace norvek::bridge
