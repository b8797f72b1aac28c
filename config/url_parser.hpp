#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// The URL record of the WHATWG URL Standard as the parser builds it. Url
// (config/url.hpp) is its serialised, read-only form; this one is also used
// by the URL pattern code, which runs the parser from a given state.
struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host; // serialised
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;
    bool has_opaque_path = false;
    std::string opaque_path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

enum class UrlParseState {
    scheme_start,
    scheme,
    no_scheme,
    special_authority_slashes,
    special_authority_ignore_slashes,
    path_or_authority,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The basic URL parser without a base URL. With a state override it changes
// the given record the way the URL setters do. The input must already be
// cleaned of leading/trailing C0 controls and spaces where that applies; tabs
// and newlines are removed here. Returns false on failure.
bool run_url_parser(std::u32string_view input, UrlRecord& url, std::optional<UrlParseState> state_override);

std::string serialize_path(const UrlRecord& url);

} // namespace norvek::config
