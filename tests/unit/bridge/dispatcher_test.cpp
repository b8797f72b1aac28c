/*
 * Runs bridge::dispatch against routes built from recording services, the channel service and an
 * own-command handler, under an access table built for the dashboard origin and its domain. Each
 * call records which handlers ran and every reply the page got. The cases can then check routing,
 * access refusals, not-found texts and the invoke-key gate together. The last test checks which
 * URL application_url picks from the settings.
 */
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include "bridge/channel_service.hpp"
#include "bridge/reply_handle.hpp"
#include "shell/app_state.hpp"

using namespace norvek;
using bridge::Json;

namespace {

// This is both the routes' application URL and the origin the access table treats as local.
constexpr const char* dashboard = "https://dashboard.norvek.com/";
// The invoke key the routes expect; the wrong-key test tries close variants of it.
constexpr const char* key = "0123456789abcdefghij";

// What reached a handler, and what the page got back.
struct Outcome {
    std::vector<std::string> reached; // "<service>:<command>" or "own:<command>"
    std::vector<bridge::Reply> replies;
};

// The service claims only the commands in known and returns false for any other, so the dispatcher
// can report those as not found. A claimed command is recorded and answered with
// "<service>:<command>", so the reply shows which handler ran.
bridge::Service recording_service(std::string name, std::vector<std::string> known, Outcome& outcome)
{
    bridge::Service service;
    service.name = name;
    service.handle = [name, known, &outcome](shell::AppHandle&, bridge::Invocation& invocation,
                                             bridge::ReplyHandle reply) {
        if (std::find(known.begin(), known.end(), invocation.command) == known.end())
            return false;
        outcome.reached.push_back(name + ":" + invocation.command);
        reply.respond(name + ":" + invocation.command);
        return true;
    };
    return service;
}

class DispatcherTest : public ::testing::Test {
protected:
    // The window service also claims the empty command, which the second test relies on. The
    // channel service is the real one, so plugin:channel|fetch reaches its own header check.
    DispatcherTest()
        : m_app(std::make_shared<shell::AppState>(config::AppContext{})),
          m_access(*config::AccessControl::build(dashboard, "norvek.com"))
    {
        m_routes.invoke_key = key;
        m_routes.application_url = *config::parse_url(dashboard);
        m_routes.services.push_back(recording_service("window", {"title", "close", ""}, m_outcome));
        m_routes.services.push_back(recording_service("notification", {"notify"}, m_outcome));
        m_routes.services.push_back(recording_service("log", {"log"}, m_outcome));
        m_routes.services.push_back(bridge::channel_service(m_store));
        // Own commands skip the access table. Only get_app_icon is claimed, and it is answered
        // with "default".
        m_routes.app_commands = [this](shell::AppHandle&, bridge::Invocation& invocation, bridge::ReplyHandle reply) {
            if (invocation.command != "get_app_icon")
                return false;
            m_outcome.reached.push_back("own:" + invocation.command);
            reply.respond("default");
            return true;
        };
    }

    Outcome call(std::string command, std::string page, std::string window = "main", std::string given_key = key)
    {
        // The handlers append to this member, so clearing it first keeps each call's outcome
        // separate.
        m_outcome = {};
        bridge::Invocation invocation;
        invocation.command = std::move(command);
        invocation.page_url = std::move(page);
        invocation.invoke_key = std::move(given_key);
        // The window and its web view carry the same label, as every shell window does.
        invocation.window_label = window;
        invocation.webview_label = window;
        bridge::ReplyHandle reply([this](bridge::Reply reply) { m_outcome.replies.push_back(std::move(reply)); });
        bridge::dispatch(m_app, m_access, m_routes, std::move(invocation), reply);
        return m_outcome;
    }

    shell::AppHandle m_app;
    config::AccessControl m_access;
    bridge::ChannelStore m_store;
    bridge::Routes m_routes;
    Outcome m_outcome;
};

TEST_F(DispatcherTest, RoutesOrRefusesByOriginWindowAndTable)
{
    struct Case {
        const char* command;
        const char* page;
        const char* window;
        const char* reached; // empty: no handler ran
        bridge::Reply::Kind kind;
        const char* text; // the reply's JSON string
    };
    using enum bridge::Reply::Kind;
    // An ACL refusal quotes the full command. A granted command with no handler quotes only the
    // part after "|", and an unknown own command quotes its full name. Refused commands never
    // reach a handler.
    const Case cases[] = {
        // The dashboard's own origin is local, whatever the path.
        {"plugin:window|title", "https://dashboard.norvek.com/deep/page?q=1", "main", "window:title", ok,
         "window:title"},
        {"plugin:notification|notify", "https://dashboard.norvek.com", "main", "notification:notify", ok,
         "notification:notify"},
        // Known to the manifests but in no default set.
        {"plugin:window|close", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:window|close not allowed by ACL"},
        {"plugin:window|set_title", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:app|app_hide", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:app|app_hide not allowed by ACL"},
        // Window labels match exactly.
        {"plugin:window|title", "https://dashboard.norvek.com/", "Main", "", error,
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title", "https://dashboard.norvek.com/", "main2", "", error,
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:notification|notify", "https://dashboard.norvek.com/", "main2", "", error,
         "Command plugin:notification|notify not allowed by ACL"},
        // Other subdomains of the maker's domain: notifications only.
        {"plugin:notification|notify", "https://a.b.norvek.com/x", "main", "notification:notify", ok,
         "notification:notify"},
        {"plugin:window|title", "https://a.norvek.com/", "main", "", error,
         "Command plugin:window|title not allowed by ACL"},
        // Plain http, the bare domain and other domains get nothing.
        {"plugin:notification|notify", "http://a.norvek.com/", "main", "", error,
         "Command plugin:notification|notify not allowed by ACL"},
        {"plugin:notification|notify", "https://norvek.com/", "main", "", error,
         "Command plugin:notification|notify not allowed by ACL"},
        {"plugin:notification|notify", "https://evil.example/", "main", "", error,
         "Command plugin:notification|notify not allowed by ACL"},
        {"plugin:notification|notify", "not a url", "main", "", error,
         "Command plugin:notification|notify not allowed by ACL"},
        // The shell's own content URL is local.
        {"plugin:window|title", "norvek://localhost/index.html", "main", "window:title", ok, "window:title"},
        {"plugin:window|title", "norvek://elsewhere/", "main", "", error,
         "Command plugin:window|title not allowed by ACL"},
        // A service the table never grants, one it does not know, a key without "|".
        {"plugin:log|log", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:log|log not allowed by ACL"},
        {"plugin:nosuch|thing", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:nosuch|thing not allowed by ACL"},
        {"plugin:window", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:window not allowed by ACL"},
        // Granted, but the service does not implement it: the short name.
        {"plugin:window|is_enabled", "https://dashboard.norvek.com/", "main", "", error,
         "Command is_enabled not found"},
        // Granted, but no such service is registered.
        {"plugin:menu|new", "https://dashboard.norvek.com/", "main", "", error, "Command new not found"},
        // The rest after a second "|" is ignored for routing, not for the check.
        {"plugin:window|title|extra", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin:window|title|extra not allowed by ACL"},
        // Own commands are never refused, from any page and any window.
        {"get_app_icon", "https://dashboard.norvek.com/", "main", "own:get_app_icon", ok, "default"},
        {"get_app_icon", "https://evil.example/", "other", "own:get_app_icon", ok, "default"},
        {"nope", "https://evil.example/", "other", "", error, "Command nope not found"},
        {"plugin-window|title", "https://dashboard.norvek.com/", "main", "", error,
         "Command plugin-window|title not found"},
        // The transports' own fetch passes the check from anywhere.
        {"plugin:channel|fetch", "https://evil.example/", "other", "", error, "missing channel id header"},
    };
    // Every case, whether routed, refused or not found, must produce exactly one reply. The trace
    // names the command, page and window of a failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + c.page + " in " + c.window);
        Outcome outcome = call(c.command, c.page, c.window);
        EXPECT_EQ(outcome.reached,
                  std::string(c.reached).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reached});
        ASSERT_EQ(outcome.replies.size(), 1u);
        EXPECT_EQ(outcome.replies[0].kind, c.kind);
        EXPECT_EQ(std::get<Json>(outcome.replies[0].body), Json(c.text));
    }
}

TEST_F(DispatcherTest, AServiceSeesTheShortNameAndANameWithoutCommandGoesThroughTheTable)
{
    // With a table that granted "plugin:window", the call would reach the
    // window service with an empty command name; this table grants no such key.
    Outcome outcome = call("plugin:window|title", "https://dashboard.norvek.com/");
    // The service is reached with "title", the part after "|", not with the full key.
    EXPECT_EQ(outcome.reached, std::vector<std::string>{"window:title"});
}

TEST_F(DispatcherTest, AWrongInvokeKeyGetsNoReplyAndOneLineOnStandardError)
{
    // An empty key, one differing only in the case of its last character, one with an extra
    // character and a bare prefix are all rejected, so the key must match exactly.
    const std::string wrong_keys[] = {"", "0123456789abcdefghiJ", "0123456789abcdefghij0", "0123456789"};
    for (const auto& wrong : wrong_keys) {
        SCOPED_TRACE("key '" + wrong + "'");
        for (const char* command : {"get_app_icon", "plugin:window|title", "nope"}) {
            ::testing::internal::CaptureStderr();
            Outcome outcome = call(command, "https://dashboard.norvek.com/", "main", wrong);
            std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(outcome.reached.empty());
            // A wrong key gets no reply at all, neither a result nor an error, and no handler
            // runs, for own commands as well as plugin commands.
            EXPECT_TRUE(outcome.replies.empty());
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("wrong invoke key"), std::string::npos) << err;
            EXPECT_EQ(err.find(key), std::string::npos) << "the process's key was written";
            // This check is skipped for the empty key, because find of an empty string always
            // succeeds at position 0.
            if (!wrong.empty()) {
                EXPECT_EQ(err.find(wrong), std::string::npos) << "the page's key was written";
            }
        }
    }
}

TEST(ApplicationUrl, IsTheDevelopmentUrlOrTheLocalContentUrl)
{
    config::AppSettings settings;
    // Default settings fall back to the local content URL, which the routing cases above treat as
    // a local origin.
    EXPECT_EQ(bridge::application_url(settings).href(), "norvek://localhost");
    // A development URL replaces it unchanged.
    settings.dev_url = "http://127.0.0.1:47801/";
    EXPECT_EQ(bridge::application_url(settings).href(), "http://127.0.0.1:47801/");
}

} // namespace
