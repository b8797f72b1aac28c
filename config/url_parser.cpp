/*
 * Implements the basic URL parser as one loop over code points, driven by a state enum. Each state
 * reads the code point at pointer, appends it to buffer or path_buffer, writes finished parts into
 * the UrlRecord and picks the next state. A state that wants another state to see the same code
 * point decrements pointer before the loop's increment, and authority rewinds over all its
 * buffered text so host reads it again. Hosts go to parse_host, and text parts go through
 * append_percent_encoded with a set chosen per part. With a state override, the loop starts in
 * that state and several states return as soon as their part is set.
 */
#include "config/url_parser.hpp"

#include <array>

#include "config/ascii_case.hpp"
#include "config/percent_encoding.hpp"
#include "config/url_host.hpp"

namespace norvek::config {

namespace {

// Lies above every Unicode code point, so it can't collide with input. at() returns it for index
// -1 and for indices past the end.
constexpr char32_t eof = 0xFFFFFFFF;

bool is_ascii_alpha(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char32_t c)
{
    return c >= '0' && c <= '9';
}

char32_t ascii_lower(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool is_single_dot_segment(std::string_view segment)
{
    // "%2e" is compared without regard to case, so "%2E" also counts as "."; the plain dot needs
    // no lowering.
    return segment == "." || ascii_lowercase(segment) == "%2e";
}

bool is_double_dot_segment(std::string_view segment)
{
    const std::string lower = ascii_lowercase(segment);
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
           (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text)
{
    return is_windows_drive_letter(text) && text[1] == ':';
}

bool is_windows_drive_letter(std::u32string_view text)
{
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

void shorten_path(UrlRecord& url)
{
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]))
        return;
    if (!url.path.empty())
        url.path.pop_back();
}

// Keeps only the low 8 bits of each code point. Both callers pass text limited to ASCII: scheme
// characters, or a drive letter already checked to be a letter and ':' or '|'.
std::string to_ascii(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text)
        out += static_cast<char>(c);
    return out;
}

} // namespace

bool is_special_scheme(std::string_view scheme)
{
    return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" ||
           scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// Returns an opaque path unchanged. Otherwise each segment gets a leading "/", so ["a", ""] gives
// "/a/" and an empty list gives "".
std::string serialize_path(const UrlRecord& url)
{
    if (url.has_opaque_path)
        return url.opaque_path;
    std::string out;
    for (const std::string& segment : url.path)
        out += "/" + segment;
    return out;
}

bool run_url_parser(std::u32string_view raw_input, UrlRecord& url, std::optional<UrlParseState> state_override)
{
    std::u32string input;
    input.reserve(raw_input.size());
    // Tabs, CR and LF are dropped anywhere in the input, not only at its ends.
    for (char32_t c : raw_input) {
        if (c != '\t' && c != '\n' && c != '\r')
            input += c;
    }

    using State = UrlParseState;
    State state = state_override.value_or(State::scheme_start);
    std::u32string buffer;
    std::string path_buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    const auto size = static_cast<std::ptrdiff_t>(input.size());
    // pointer is signed because rewinding can leave it at -1, and at() maps that index to eof.
    auto at = [&](std::ptrdiff_t i) { return i >= 0 && i < size ? input[i] : eof; };
    auto special = [&] { return is_special_scheme(url.scheme); };

    // The eof position (pointer == size) is handled as a real step, since several states act only
    // on eof. The loop stops after that step unless the state decremented pointer, in which case
    // eof is handled again in the new state.
    for (std::ptrdiff_t pointer = 0;; ++pointer) {
        const char32_t c = at(pointer);
        switch (state) {
        case State::scheme_start:
            if (is_ascii_alpha(c)) {
                buffer += ascii_lower(c);
                state = State::scheme;
            } else if (!state_override) {
                state = State::no_scheme;
                --pointer;
            } else {
                return false;
            }
            break;

        case State::scheme:
            if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer += ascii_lower(c);
            } else if (c == ':') {
                url.scheme = to_ascii(buffer);
                buffer.clear();
                // "file:" goes to the file states, other special schemes to the slashes check,
                // "foo:/..." skips its first slash and lets path_or_authority look for a second
                // one, and "mailto:x" gets the opaque path "x".
                if (url.scheme == "file") {
                    state = State::file;
                } else if (special()) {
                    state = State::special_authority_slashes;
                } else if (at(pointer + 1) == '/') {
                    state = State::path_or_authority;
                    ++pointer;
                } else {
                    url.has_opaque_path = true;
                    url.opaque_path.clear();
                    state = State::opaque_path;
                }
            } else if (!state_override) {
                buffer.clear();
                state = State::no_scheme;
                // Setting -1 makes the increment restart the whole input at index 0 in no_scheme.
                pointer = -1;
            } else {
                return false;
            }
            break;

        case State::no_scheme:
            // Without a base URL there is nothing to resolve a relative
            // reference against.
            return false;

        // Accepts "//" and also a single slash or none. The next state skips any run of '/' and
        // '\\', so "http:\\host" still reaches the host.
        case State::special_authority_slashes:
            state = State::special_authority_ignore_slashes;
            if (c == '/' && at(pointer + 1) == '/')
                ++pointer;
            else
                --pointer;
            break;

        case State::special_authority_ignore_slashes:
            if (c != '/' && c != '\\') {
                state = State::authority;
                --pointer;
            }
            break;

        case State::path_or_authority:
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::authority:
            // Each '@' closes a userinfo chunk. An '@' after the first becomes "%40" at the front
            // of the next chunk. The first ':' across all chunks splits username from password,
            // and later colons are encoded into the password.
            if (c == '@') {
                if (at_sign_seen)
                    buffer.insert(0, U"%40");
                at_sign_seen = true;
                for (char32_t code_point : buffer) {
                    if (code_point == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen ? url.password : url.username, code_point,
                                           PercentEncodeSet::userinfo);
                }
                buffer.clear();
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (at_sign_seen && buffer.empty())
                    return false;
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::host;
            } else {
                buffer += c;
            }
            break;

        case State::host:
        case State::hostname:
            // A colon inside brackets belongs to an IPv6 address, as in "[::1]:8080".
            if (c == ':' && !inside_brackets) {
                // An empty host before a port fails, and the hostname override never takes a port.
                if (buffer.empty() || state_override == State::hostname)
                    return false;
                auto host = parse_host(buffer, !special());
                if (!host)
                    return false;
                url.host = std::move(*host);
                buffer.clear();
                state = State::port;
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                --pointer;
                if (special() && buffer.empty())
                    return false;
                // An override may not empty the host while credentials or a port are set.
                if (state_override && buffer.empty() && (!url.username.empty() || !url.password.empty() || url.port))
                    return false;
                auto host = parse_host(buffer, !special());
                if (!host)
                    return false;
                url.host = std::move(*host);
                buffer.clear();
                state = State::path_start;
                if (state_override)
                    return true;
            } else {
                if (c == '[')
                    inside_brackets = true;
                if (c == ']')
                    inside_brackets = false;
                buffer += c;
            }
            break;

        case State::port:
            if (is_ascii_digit(c)) {
                buffer += c;
            } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || state_override) {
                if (!buffer.empty()) {
                    std::uint32_t port = 0;
                    for (char32_t digit : buffer) {
                        // Checking after each digit keeps port within 65535, so "99999" fails at
                        // its fifth digit before it can grow further.
                        port = port * 10 + (digit - '0');
                        if (port > 65535)
                            return false;
                    }
                    url.port = default_port(url.scheme) == port ? std::nullopt : std::optional<std::uint16_t>(port);
                    buffer.clear();
                    if (state_override)
                        return true;
                }
                if (state_override)
                    return false;
                state = State::path_start;
                --pointer;
            } else {
                return false;
            }
            break;

        case State::file:
            // Entering the file states always sets host to "", so "file:foo" has host "" and path
            // ["foo"].
            url.scheme = "file";
            url.host = "";
            if (c == '/' || c == '\\') {
                state = State::file_slash;
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::file_slash:
            if (c == '/' || c == '\\') {
                state = State::file_host;
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::file_host:
            if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (!state_override && is_windows_drive_letter(buffer)) {
                    // The drive letter is the first path segment, not a host.
                    path_buffer = to_ascii(buffer);
                    buffer.clear();
                    state = State::path;
                } else if (buffer.empty()) {
                    url.host = "";
                    if (state_override)
                        return true;
                    state = State::path_start;
                } else {
                    auto host = parse_host(buffer, false);
                    if (!host)
                        return false;
                    url.host = *host == "localhost" ? std::string() : std::move(*host);
                    if (state_override)
                        return true;
                    buffer.clear();
                    state = State::path_start;
                }
            } else {
                buffer += c;
            }
            break;

        case State::path_start:
            if (special()) {
                state = State::path;
                // For special schemes, one leading slash or backslash is consumed here; any other
                // character is reread in path.
                if (c != '/' && c != '\\')
                    --pointer;
            } else if (!state_override && c == '?') {
                url.query = "";
                state = State::query;
            } else if (!state_override && c == '#') {
                url.fragment = "";
                state = State::fragment;
            } else if (c != eof) {
                state = State::path;
                if (c != '/')
                    --pointer;
            } else if (state_override && !url.host) {
                url.path.emplace_back();
            }
            break;

        case State::path:
            // A segment ends at eof, a slash, or a backslash for special schemes. With an
            // override, '?' and '#' belong to the path.
            if (c == eof || c == '/' || (special() && c == '\\') || (!state_override && (c == '?' || c == '#'))) {
                const bool slash = c == '/' || (special() && c == '\\');
                if (is_double_dot_segment(path_buffer)) {
                    shorten_path(url);
                    // A dot segment at the end keeps a trailing slash: "/a/b/.." gives ["a", ""],
                    // serialised as "/a/", while "/a/./b" just drops ".".
                    if (!slash)
                        url.path.emplace_back();
                } else if (is_single_dot_segment(path_buffer)) {
                    if (!slash)
                        url.path.emplace_back();
                } else {
                    // In file URLs, a drive letter as the first segment is normalized from '|' to
                    // ':'.
                    if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(path_buffer))
                        path_buffer[1] = ':';
                    url.path.push_back(path_buffer);
                }
                path_buffer.clear();
                if (c == '?') {
                    url.query = "";
                    state = State::query;
                }
                if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                }
            } else {
                // Each segment is percent-encoded one code point at a time with the path set.
                append_percent_encoded(path_buffer, c, PercentEncodeSet::path);
            }
            break;

        case State::opaque_path:
            if (c == '?') {
                url.query = "";
                state = State::query;
            } else if (c == '#') {
                url.fragment = "";
                state = State::fragment;
            } else if (c != eof) {
                // Opaque paths end at '?' or '#', and everything before is encoded with the
                // C0-control set.
                append_percent_encoded(url.opaque_path, c, PercentEncodeSet::c0_control);
            }
            break;

        case State::query:
            // The query is buffered and encoded once at its end, with the special-query set for
            // special schemes. With an override, '#' is kept in the query.
            if ((!state_override && c == '#') || c == eof) {
                const auto set = special() ? PercentEncodeSet::special_query : PercentEncodeSet::query;
                // An override entering query directly may find no query yet.
                if (!url.query)
                    url.query = "";
                for (char32_t code_point : buffer)
                    append_percent_encoded(*url.query, code_point, set);
                buffer.clear();
                if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                }
            } else if (c != eof) {
                buffer += c;
            }
            break;

        case State::fragment:
            if (c != eof) {
                if (!url.fragment)
                    url.fragment = "";
                // The fragment is encoded as it is read, since it runs to the end of input.
                append_percent_encoded(*url.fragment, c, PercentEncodeSet::fragment);
            }
            break;
        }
        if (pointer >= size)
            break;
    }
    return true;
}

} // namespace norvek::config
