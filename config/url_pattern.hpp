#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "config/url.hpp"
#include "config/url_pattern_parts.hpp"

namespace norvek::config {

// A URL pattern of the WHATWG URL Pattern Standard, read from a constructor
// string and compiled once. Before compiling, an absent or empty search and
// hash become "*", and an absent, empty or "/" pathname becomes "*", so
// "https://host" matches every page of that host. Components the string does
// not name match anything, except that a string naming a host but no port
// matches only the scheme's default port.
//
// The matcher covers fixed text, "*" and named segment wildcards ":name",
// groups "{...}" and modifiers; a custom regular expression "(...)" is refused
// by compile() rather than matched approximately.
class UrlPattern {
public:
    static std::expected<UrlPattern, std::string> compile(std::string_view constructor_string);

    bool matches(const Url& url) const;

    const std::string& source() const { return m_source; }

private:
    std::string m_source;
    ComponentMatcher m_protocol;
    ComponentMatcher m_username;
    ComponentMatcher m_password;
    ComponentMatcher m_hostname;
    ComponentMatcher m_port;
    ComponentMatcher m_pathname;
    ComponentMatcher m_search;
    ComponentMatcher m_hash;
};

} // namespace norvek::config
