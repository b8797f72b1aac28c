/*
 * Checks the notification service through its handle entry point: each test builds a fresh
 * service, puts a command name and payload in an Invocation, and records whether handle took the
 * call and what Reply it sent. The permission commands give fixed answers whatever the payload.
 * Malformed notify arguments get the error messages asserted here. Every other name is declined
 * with no reply, so the bridge can route it elsewhere. A last test checks the service name and
 * that the platform marker in its page script has been replaced.
 */
#include "bridge/notification_service.hpp"

#include <gtest/gtest.h>

#include <optional>

using norvek::bridge::Bytes;
using norvek::bridge::Invocation;
using norvek::bridge::Json;
using norvek::bridge::notification_page_script;
using norvek::bridge::notification_service;
using norvek::bridge::Payload;
using norvek::bridge::Reply;
using norvek::bridge::ReplyHandle;

namespace {

// Holds both results of one handle call: taken is handle's return value, and reply is filled only
// if the ReplyHandle callback runs during handle, since these tests read the reply as soon as
// handle returns.
struct Outcome {
    bool taken = false;
    std::optional<Reply> reply;
};

// Calls the service as the bridge does, with the name after "plugin:notification|".
// None of these calls reaches the application or the bus, so no application exists.
Outcome call(const std::string& command, Payload payload)
{
    auto service = notification_service();
    norvek::shell::AppHandle app(nullptr);
    Invocation invocation;
    invocation.command = command;
    invocation.payload = std::move(payload);
    Outcome outcome;
    outcome.taken =
        service.handle(app, invocation, ReplyHandle([&](Reply reply) { outcome.reply = std::move(reply); }));
    return outcome;
}

TEST(NotificationService, AnswersItsCommands)
{
    struct Case {
        const char* command;
        Payload payload;
        Reply::Kind kind;
        Json body;
    };
    // The permission commands ignore the payload: an empty object, arbitrary JSON or raw bytes all
    // give the same ok body. For notify, an array counts as missing options, while a bytes payload
    // gets its own message. Once options is present, the errors come from decoding its fields,
    // such as a numeric title or an attachment without url.
    const Case cases[] = {
        {"request_permission", Json::object(), Reply::Kind::ok, "granted"},
        {"request_permission", Json::parse(R"({"anything": [1]})"), Reply::Kind::ok, "granted"},
        {"is_permission_granted", Json::object(), Reply::Kind::ok, true},
        {"is_permission_granted", Bytes{1, 2}, Reply::Kind::ok, true},
        {"notify", Json::object(), Reply::Kind::error,
         "invalid args `options` for command `notify`: command notify missing required key options"},
        {"notify", Json::array({1}), Reply::Kind::error,
         "invalid args `options` for command `notify`: command notify missing required key options"},
        {"notify", Bytes{'{', '}'}, Reply::Kind::error,
         "invalid args `options` for command `notify`: command notify expected a value for key options but the IPC "
         "call used a bytes payload"},
        {"notify", Json::parse(R"({"options": {"title": 5}})"), Reply::Kind::error,
         "invalid args `options` for command `notify`: invalid type: integer `5`, expected a string"},
        {"notify", Json::parse(R"({"options": {"attachments": [{"id": "a"}]}})"), Reply::Kind::error,
         "invalid args `options` for command `notify`: missing field `url`"},
    };
    // Every case must be taken and answered. The body is read as Json, so std::get would throw if
    // a reply carried bytes instead.
    for (const Case& c : cases) {
        Outcome outcome = call(c.command, c.payload);
        ASSERT_TRUE(outcome.taken) << c.command;
        ASSERT_TRUE(outcome.reply) << c.command << " did not reply";
        EXPECT_EQ(outcome.reply->kind, c.kind) << c.command;
        EXPECT_EQ(std::get<Json>(outcome.reply->body), c.body) << c.command;
    }
}

TEST(NotificationService, LeavesOtherNamesToTheBridge)
{
    // Names handled elsewhere, the empty name, a different letter case and a name with "|x"
    // appended must all be declined, so matching is exact. A declined call must also leave reply
    // empty.
    for (const char* command :
         {"cancel", "batch", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
          "list_channels", "permission_state", "register_action_types", "register_listener", "remove_active", "show",
          "", "Notify", "notify|x"}) {
        Outcome outcome = call(command, Json::object());
        EXPECT_FALSE(outcome.taken) << command;
        EXPECT_FALSE(outcome.reply) << command;
    }
}

TEST(NotificationService, PreparesItsPageScriptForThisPlatform)
{
    const auto service = notification_service();
    EXPECT_EQ(service.name, "notification");
    EXPECT_EQ(service.page_script, notification_page_script());
    // A marker left in would be a ReferenceError that leaves the page without Notification.
    EXPECT_EQ(service.page_script.find("__NORVEK_IS_WINDOWS__"), std::string::npos);
    // The marker is replaced by false here, so this build carries the non-Windows form of the
    // script.
    EXPECT_NE(service.page_script.find("const isWindows = false;"), std::string::npos);
}

} // namespace
