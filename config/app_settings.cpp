/*
 * Builds the application's fixed context from build-time constants: the main window pointed at the
 * dashboard URL, the package identity with its parsed version, the embedded default icon and the
 * access checker. Each check that can fail (URL shape, version text, access table) returns a
 * message naming the bad constant. parse_semantic_version and to_string read and write the
 * MAJOR.MINOR.PATCH[-pre][+build] form.
 */
#include "config/app_settings.hpp"

#include <charconv>

#include "config/embedded_images.hpp"

namespace norvek::config {

std::string dashboard_url()
{
    return NORVEK_DASHBOARD_URL;
}

std::string maker_domain()
{
    return NORVEK_MAKER_DOMAIN;
}

namespace {

bool parse_number(std::string_view text, std::uint64_t& out)
{
    // Digits only with no leading zero, so "0" passes and "01" fails. from_chars also rejects a
    // sign, a value above 2^64-1 fails as out of range, and trailing text fails the end check.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

// The dashboard URL must be an absolute http(s) URL with a host; anything else
// is a wrong build setting, caught before any window exists.
bool looks_like_absolute_web_url(const std::string& url)
{
    for (std::string_view scheme : {"https://", "http://"}) {
        if (url.starts_with(scheme) && url.size() > scheme.size() && url[scheme.size()] != '/')
            return true;
    }
    return false;
}

} // namespace

std::optional<SemanticVersion> parse_semantic_version(const std::string& text)
{
    std::string_view rest = text;
    SemanticVersion version;
    // Build metadata is split off first at the first '+', then the pre-release at the first '-' of
    // what remains: "1.0.0-rc.1+exp-2" gives pre-release "rc.1" and build metadata "exp-2".
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        version.build_metadata = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = rest.find('.');
        bool last = i == 2;
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        if (!parse_number(rest.substr(0, dot), *parts[i]))
            return std::nullopt;
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return version;
}

std::string to_string(const SemanticVersion& version)
{
    std::string text =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    // Empty parts are left out, so "1.0.0-" parses with an empty pre-release and is written back
    // as "1.0.0".
    if (!version.pre_release.empty())
        text += "-" + version.pre_release;
    if (!version.build_metadata.empty())
        text += "+" + version.build_metadata;
    return text;
}

std::expected<AppContext, std::string> build_app_context()
{
    AppContext context;
    AppSettings& settings = context.settings;
    settings.product_name = product_name;
    settings.version = product_version;
    settings.identifier = app_identifier;

    const std::string url = dashboard_url();
    if (!looks_like_absolute_web_url(url))
        return std::unexpected("the dashboard URL is not an absolute web URL: " + url);

    WindowSettings main_window;
    main_window.label = main_window_label;
    main_window.title = product_name;
    main_window.url = url;
    main_window.width = 1200;
    main_window.height = 800;
    settings.windows.push_back(std::move(main_window));

    settings.dev_url = url;
    settings.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};

    auto version = parse_semantic_version(product_version);
    if (!version)
        return std::unexpected(std::string("the product version is not a semantic version: ") + product_version);
    context.package = PackageIdentity{
        .name = product_name,
        .version = *version,
        .authors = "you",
        .description = "A desktop home for the Norvek dashboard",
        .crate_name = "app",
    };

    context.default_window_icon = default_window_icon();

    // The checker is built from the same compiled-in dashboard URL already checked above, plus the
    // maker's domain.
    auto access = AccessControl::build();
    if (!access)
        return std::unexpected("the access table cannot be built: " + access.error());
    context.access = std::move(*access);
    return context;
}

} // namespace norvek::config
