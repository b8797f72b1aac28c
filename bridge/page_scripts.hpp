#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace norvek::bridge {

// The page half of the bridge, prepared once at start-up: the scripts with the
// invoke key and the platform marker written in as escaped string literals.
// Per web view only the labels remain to be filled in.
class PageScripts {
public:
    static std::expected<PageScripts, std::string> prepare(std::string_view invoke_key);

    // The bridge's page half for one web view, to inject at document start
    // into its top frame.
    std::string for_webview(std::string_view window_label, std::string_view webview_label) const;

private:
    std::string m_core;
    std::string m_transport;
};

// Replaces the quoted placeholder ("@NAME@", quotes included) with the value
// as an escaped string literal. A script without the placeholder is an error.
std::expected<std::string, std::string> fill_placeholder(std::string_view script, std::string_view name,
                                                         std::string_view value);

} // namespace norvek::bridge
