#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::config {

// One permission: the commands it allows or denies. Every permission of the
// built-in services names exactly one command.
struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
};

// A named group of permissions. A member is either a permission identifier of
// the same manifest ("allow-bundle-type") or a reference to another
// manifest's set ("core:path:default").
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

// What one service declares it can grant.
struct PermissionManifest {
    std::string key; // "core", "core:app", ..., "log", "notification"
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> sets;
};

using PermissionManifests = std::map<std::string, PermissionManifest, std::less<>>;

// The manifests of the built-in services: twelve in all, each command with an
// "allow-" and a "deny-" permission, and a default set of what the service
// offers pages unless told otherwise.
PermissionManifests builtin_permission_manifests();

// The service name under which a manifest's commands are called: "core:window"
// gives "window", "notification" stays "notification".
std::string service_name(std::string_view manifest_key);

} // namespace norvek::config
