/*
 * Implements path commands on text alone, using std::filesystem's lexical operations, so nothing
 * touches the disk. Most commands go through with_path, which reads the required "path" text
 * argument and rejects before the work runs. join reads its own "paths" list instead. Results pass
 * through normalized, so an empty result reads as ".".
 */
#include <filesystem>

#include "bridge/arguments.hpp"
#include "services/builtin_services.hpp"
#include "services/command_table.hpp"

namespace norvek::services {

namespace {

namespace fs = std::filesystem;

// "a/./b" becomes "a/b". An empty input, or a normal form that comes out empty, answers ".".
std::string normalized(const fs::path& path)
{
    if (path.empty())
        return ".";
    std::string text = path.lexically_normal().string();
    return text.empty() ? "." : text;
}

// Runs a command that takes one text argument "path".
template <typename Work> Command with_path(std::string_view command, Work work)
{
    return [command = std::string(command), work](shell::AppHandle&, bridge::Invocation& invocation,
                                                  bridge::ReplyHandle& reply) {
        auto path = bridge::string_argument(invocation, command, "path");
        if (!path) {
            reply.reject(path.error());
            return;
        }
        work(invocation, *path, reply);
    };
}

void basename(bridge::Invocation& invocation, const std::string& path, bridge::ReplyHandle& reply)
{
    // A trailing separator leaves the normal form's filename empty, so the last directory name is
    // used instead: "/usr/lib/" gives "lib".
    std::string name = fs::path(path).lexically_normal().filename().string();
    if (name.empty())
        name = fs::path(path).lexically_normal().parent_path().filename().string();
    auto ext = bridge::optional_argument(invocation, "basename", "ext");
    if (!ext) {
        reply.reject(ext.error());
        return;
    }
    if (*ext) {
        if (!(*ext)->is_string()) {
            reply.reject(bridge::invalid_args("ext", "basename", bridge::invalid_type(**ext, "a string")));
            return;
        }
        const std::string suffix = (*ext)->get<std::string>();
        // The suffix is removed only when something would remain: "x.txt" with ".txt" gives "x",
        // while ".txt" stays as it is.
        if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix))
            name.resize(name.size() - suffix.size());
    }
    reply.respond(name);
}

void join(shell::AppHandle&, bridge::Invocation& invocation, bridge::ReplyHandle& reply)
{
    auto paths = bridge::json_argument(invocation, "join", "paths");
    if (!paths) {
        reply.reject(paths.error());
        return;
    }
    // A value that is not a list is refused before any part is read. A part that is not a string
    // stops the join at that part.
    if (!paths->is_array()) {
        reply.reject(bridge::invalid_args("paths", "join", bridge::invalid_type(*paths, "a sequence")));
        return;
    }
    fs::path joined;
    for (const auto& part : *paths) {
        if (!part.is_string()) {
            reply.reject(bridge::invalid_args("paths", "join", bridge::invalid_type(part, "a string")));
            return;
        }
        std::string text = part.get<std::string>();
        // Joining appends: a later absolute part does not replace the start.
        while (!joined.empty() && text.starts_with('/'))
            text.erase(0, 1);
        // With ["/a", "/b"], the second part loses its slash and the result is "/a/b". An empty
        // list answers ".".
        joined /= text;
    }
    reply.respond(normalized(joined));
}

} // namespace

bridge::Service path_service()
{
    return table_service(
        "path",
        {
            {"basename", with_path("basename", basename)},
            {"dirname", with_path("dirname",
                                  [](bridge::Invocation&, const std::string& path, bridge::ReplyHandle& reply) {
                                      // A trailing separator makes the normal form's filename
                                      // empty and its parent the directory itself, so one more
                                      // step up is taken: "a/b/" gives "a", and "a" gives ".".
                                      fs::path parent = fs::path(path).lexically_normal().parent_path();
                                      if (fs::path(path).lexically_normal().filename().empty())
                                          parent = parent.parent_path();
                                      reply.respond(normalized(parent));
                                  })},
            {"extname", with_path("extname",
                                  [](bridge::Invocation&, const std::string& path, bridge::ReplyHandle& reply) {
                                      // The extension comes from the path as given, without
                                      // normalizing: "a.tar.gz" gives ".gz" and "a/" gives "".
                                      reply.respond(fs::path(path).filename().extension().string());
                                  })},
            {"normalize", with_path("normalize", [](bridge::Invocation&, const std::string& path,
                                                    bridge::ReplyHandle& reply) { reply.respond(normalized(path)); })},
            {"is_absolute",
             with_path("is_absolute", [](bridge::Invocation&, const std::string& path,
                                         bridge::ReplyHandle& reply) { reply.respond(fs::path(path).is_absolute()); })},
            {"join", join},
        });
}

} // namespace norvek::services
