// Prints, as one JSON document, what the URL parser and the URL pattern
// matcher make of the reference cases; compare.mjs holds that against Node's
// built-in URL and the urlpattern-polyfill package.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "config/url.hpp"
#include "config/url_pattern.hpp"

namespace {

using nlohmann::json;
using norvek::config::parse_url;
using norvek::config::Url;
using norvek::config::UrlPattern;

// The URL in the shape of the JavaScript URL object's getters.
json describe(const std::string& input)
{
    auto url = parse_url(input);
    // On a parse failure only the input and ok=false are reported, so the comparison can tell
    // refusal apart from a result with empty fields.
    if (!url)
        return json{{"input", input}, {"ok", false}};
    // Derived fields follow the getter conventions. The scheme gets a trailing ':'. A port the Url
    // does not hold prints as an empty string. The query and fragment get their '?' or '#' only
    // when non-empty, so "?" on its own prints an empty search.
    return json{
        {"input", input},
        {"ok", true},
        {"href", url->href()},
        {"protocol", url->scheme + ":"},
        {"username", url->username},
        {"password", url->password},
        {"hostname", url->host},
        {"port", url->port ? std::to_string(*url->port) : ""},
        {"pathname", url->path},
        {"search", url->query.empty() ? "" : "?" + url->query},
        {"hash", url->fragment.empty() ? "" : "#" + url->fragment},
    };
}

} // namespace

// The exit status is 2 for a usage error or a bad cases file, and 0 once the report has been
// written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: url_reference_probe CASES.json\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    // With allow_exceptions set to false, nlohmann::json returns a discarded value instead of
    // throwing. is_discarded then catches unreadable or invalid input.
    const json cases = json::parse(file, nullptr, false);
    if (cases.is_discarded() || !cases.is_object()) {
        std::cerr << "url_reference_probe: " << argv[1] << " is not a JSON object\n";
        return 2;
    }
    // at() throws on a missing key and get<std::string> throws on a non-string entry. Both are
    // json::exception, so any such flaw in the file exits with status 2.
    try {
        json out;
        out["urls"] = json::array();
        for (const auto& input : cases.at("urls"))
            out["urls"].push_back(describe(input.get<std::string>()));
        out["non_ascii_hosts"] = json::array();
        for (const auto& input : cases.at("non_ascii_hosts"))
            out["non_ascii_hosts"].push_back(describe(input.get<std::string>()));

        // Each target URL is parsed once. Failures stay as nullopt, so the verdict list for each
        // pattern lines up index by index with pattern_urls.
        std::vector<std::optional<Url>> targets;
        for (const auto& input : cases.at("pattern_urls"))
            targets.push_back(parse_url(input.get<std::string>()));
        out["patterns"] = json::array();
        for (const auto& entry : cases.at("patterns")) {
            const auto source = entry.at("pattern").get<std::string>();
            auto pattern = UrlPattern::compile(source);
            json result{{"pattern", source}, {"ok", pattern.has_value()}};
            if (pattern) {
                json verdicts = json::array();
                for (const auto& target : targets)
                    verdicts.push_back(target.has_value() && pattern->matches(*target));
                result["matches"] = verdicts;
            } else {
                result["error"] = pattern.error();
            }
            out["patterns"].push_back(result);
        }
        // dump(-1) writes one line. The replace handler substitutes bytes that are not valid UTF-8
        // instead of throwing, because describe can echo such input.
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    } catch (const json::exception& error) {
        std::cerr << "url_reference_probe: malformed cases: " << error.what() << "\n";
        return 2;
    }
    return 0;
}
