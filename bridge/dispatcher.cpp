/*
 * Decides for each page invocation whether it may run and which handler answers it. A wrong invoke
 * key drops the call with no reply. Otherwise the access table is checked for service commands,
 * and for the application's own commands when it has its own ACL, using the page origin classified
 * against the application URL. Service commands go to the first service with a matching name;
 * other commands go to the bridge's own handler, then the application's handler, with "not found"
 * as the last answer.
 */
#include "bridge/dispatcher.hpp"

#include "bridge/command_name.hpp"
#include "bridge/invoke_key.hpp"
#include "config/origin_classification.hpp"

namespace norvek::bridge {

namespace {

config::CallingOrigin calling_origin(std::string_view page_url, const config::Url& application)
{
    auto url = config::parse_url(page_url);
    // A page whose URL cannot be read is nobody's own page.
    if (!url)
        return {config::OriginKind::remote, std::nullopt};
    // A local page passes no URL into the access decision; a remote one passes its parsed URL.
    if (config::classify_origin(*url, application) == config::OriginKind::local)
        return {config::OriginKind::local, std::nullopt};
    return {config::OriginKind::remote, std::move(url)};
}

const Service* find_service(const Routes& routes, std::string_view name)
{
    for (const Service& service : routes.services) {
        if (service.name == name)
            return &service;
    }
    return nullptr;
}

} // namespace

config::Url application_url(const config::AppSettings& settings)
{
    // A development URL that does not parse falls back to the local content URL instead of
    // failing.
    if (!settings.dev_url.empty()) {
        if (auto url = config::parse_url(settings.dev_url))
            return *url;
    }
    std::string local = std::string(config::local_content_scheme) + "://localhost";
    return *config::parse_url(local);
}

std::string not_allowed_text(std::string_view command)
{
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command)
{
    return "Command " + std::string(command) + " not found";
}

void dispatch(shell::AppHandle& app, const config::AccessControl& access, const Routes& routes, Invocation invocation,
              ReplyHandle reply)
{
    if (!invoke_key_matches(invocation.invoke_key, routes.invoke_key))
        return;

    const auto service_command = split_service_command(invocation.command);
    // The access table binds service commands always, and the application's
    // own commands only when it declares a manifest for them.
    const bool binding = service_command.has_value() || access.has_app_acl();
    // The channel fetch command is exempt from the access check, so a page can collect a reply
    // kept for it without any grant.
    if (binding && invocation.command != channel_fetch_command) {
        const auto origin = calling_origin(invocation.page_url, routes.application_url);
        const auto grants =
            access.decide(invocation.command, invocation.window_label, invocation.webview_label, origin);
        if (grants.empty()) {
            reply.reject(not_allowed_text(invocation.command));
            return;
        }
    }

    if (service_command) {
        const std::string command(service_command->command);
        const Service* service = find_service(routes, service_command->service);
        // The service sees only the bare command, e.g. "fetch" for "plugin:channel|fetch", and a
        // not-found reply names it the same way.
        invocation.command = command;
        // A missing service, a service with no handler, or a handler that returns false all give
        // the same not-found reply.
        if (!service || !service->handle || !service->handle(app, invocation, reply)) {
            reply.reject(not_found_text(command));
        }
        return;
    }

    if (routes.own_commands && routes.own_commands(app, invocation, reply))
        return;
    if (routes.app_commands && routes.app_commands(app, invocation, reply))
        return;
    reply.reject(not_found_text(invocation.command));
}

} // namespace norvek::bridge
