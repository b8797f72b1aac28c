/*
 * Exercises the built-in services through the real dispatcher and access table rather than calling
 * them directly. The fixture builds an app state from the app context and fills a routes table
 * with a fixed invoke key, the application URL and the built-in service list. Its call helper
 * sends one invocation shaped like a dashboard request from window "main" and collects every
 * reply. One test checks the order in which the services are registered. The other runs a table of
 * commands and payloads and compares each reply's kind and JSON body.
 */
#include "services/builtin_services.hpp"

#include <gtest/gtest.h>

#include "bridge/dispatcher.hpp"
#include "shell/app_state.hpp"

using namespace norvek;
using bridge::Json;

namespace {

// The built-in services behind the real dispatcher and access table, as the
// dashboard (a local page in the window "main") calls them.
class BuiltinServicesTest : public ::testing::Test {
protected:
    BuiltinServicesTest() : m_app(std::make_shared<shell::AppState>(*config::build_app_context()))
    {
        m_routes.invoke_key = "0123456789abcdefghij";
        // The constructor body reads settings from m_app, which is already initialised because
        // members are set up before the body runs.
        m_routes.application_url = bridge::application_url(m_app.context().settings);
        m_routes.services = services::builtin_services();
    }

    bridge::Reply call(std::string command, Json payload = Json::object())
    {
        bridge::Invocation invocation;
        invocation.command = std::move(command);
        invocation.payload = std::move(payload);
        invocation.page_url = m_app.context().settings.dev_url;
        // Every invocation carries the fixture's own key, page URL and labels, so the rows
        // exercise the services and not the dispatcher's rejection of foreign callers.
        invocation.invoke_key = m_routes.invoke_key;
        invocation.window_label = invocation.webview_label = "main";
        std::vector<bridge::Reply> replies;
        // The lambda captures the local vector by reference, so only replies delivered before
        // dispatch returns are seen here.
        bridge::ReplyHandle reply([&replies](bridge::Reply reply) { replies.push_back(std::move(reply)); });
        bridge::dispatch(m_app, m_app.context().access, m_routes, std::move(invocation), reply);
        // Each command must be answered exactly once; with no reply a default Reply is returned so
        // the row fails instead of reading an empty vector.
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? bridge::Reply{} : std::move(replies.front());
    }

    shell::AppHandle m_app;
    bridge::Routes m_routes;
};

TEST_F(BuiltinServicesTest, AreRegisteredInTheirOrder)
{
    std::vector<std::string> names;
    for (const auto& service : m_routes.services)
        names.push_back(service.name);
    // The comparison is order-sensitive, so reordering builtin_services() breaks this test even
    // when the same names remain.
    EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image",
                                               "menu", "tray"}));
}

TEST_F(BuiltinServicesTest, AnswerTheDashboard)
{
    // command has the form "plugin:<service>|<command>"; value is the expected JSON body for both
    // ok and error replies.
    struct Case {
        const char* command;
        Json payload;
        bridge::Reply::Kind kind;
        Json value;
    };
    using enum bridge::Reply::Kind;
    // The path rows pin edge cases: a trailing slash is ignored ("/a/b/" gives basename "b" and
    // dirname "/a"), and in join an absolute element such as "/d" is appended rather than
    // restarting the path ("/a","b","../c","/d" gives "/a/c/d").
    const Case cases[] = {
        {"plugin:app|name", Json::object(), ok, "Norvek"},
        {"plugin:app|version", Json::object(), ok, "1.0.0"},
        {"plugin:app|identifier", Json::object(), ok, "com.norvek.app"},
        {"plugin:app|shell_version", Json::object(), ok, "1.0.0"},
        {"plugin:app|bundle_type", Json::object(), ok, nullptr},
        {"plugin:path|basename", {{"path", "/a/b/c.txt"}}, ok, "c.txt"},
        {"plugin:path|basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, ok, "c"},
        {"plugin:path|basename", {{"path", "/a/b/"}}, ok, "b"},
        {"plugin:path|dirname", {{"path", "/a/b/c.txt"}}, ok, "/a/b"},
        {"plugin:path|dirname", {{"path", "/a/b/"}}, ok, "/a"},
        {"plugin:path|dirname", {{"path", "c.txt"}}, ok, "."},
        {"plugin:path|dirname", {{"path", "/"}}, ok, "/"},
        {"plugin:path|extname", {{"path", "/a/b.tar.gz"}}, ok, ".gz"},
        {"plugin:path|extname", {{"path", "/a/.profile"}}, ok, ""},
        {"plugin:path|normalize", {{"path", "/a//b/./c/../d"}}, ok, "/a/b/d"},
        {"plugin:path|normalize", {{"path", ""}}, ok, "."},
        {"plugin:path|is_absolute", {{"path", "/a"}}, ok, true},
        {"plugin:path|is_absolute", {{"path", "a/b"}}, ok, false},
        {"plugin:path|join", {{"paths", {"/a", "b", "../c", "/d"}}}, ok, "/a/c/d"},
        {"plugin:path|join", {{"paths", Json::array()}}, ok, "."},
        {"plugin:path|join",
         {{"paths", "/a"}},
         error,
         "invalid args `paths` for command `join`: invalid type: string \"/a\", expected a sequence"},
        {"plugin:path|join",
         {{"paths", {"a", 1}}},
         error,
         "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
        {"plugin:path|basename", Json::object(), error,
         "invalid args `path` for command `basename`: command basename missing required key path"},
        {"plugin:path|resolve", {{"path", "a"}}, error, "Command resolve not found"},
        {"plugin:event|listen", Json::object(), error, "Command listen not found"},
        {"plugin:menu|new", Json::object(), error, "Command new not found"},
        // This test runs without a window.
        {"plugin:window|title", Json::object(), error, "window not found"},
        {"plugin:window|title",
         {{"label", 5}},
         error,
         "invalid args `label` for command `title`: invalid type: integer `5`, expected a string"},
        {"plugin:webview|get_all_webviews", Json::object(), ok, Json::array()},
    };
    for (const auto& c : cases) {
        // All rows share one test body, so the trace tags each failure with its command and dumped
        // payload.
        SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
        bridge::Reply reply = call(c.command, c.payload);
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(std::get<Json>(reply.body), c.value);
    }
}

} // namespace
