/*
 * Checks the channel service, which hands out replies kept in a ChannelStore when a page fetches
 * them by id. The fetch helper runs one invocation through the service with the given headers, and
 * records whether it was handled and every reply it produced.
 */
#include "bridge/channel_service.hpp"

#include <gtest/gtest.h>

#include "shell/app_state.hpp"

using namespace norvek;
using bridge::Bytes;
using bridge::Json;

namespace {

struct Fetch {
    bool handled = false;
    std::vector<bridge::Reply> replies;
};

Fetch fetch(bridge::Service& service, std::map<std::string, std::string> headers, std::string command = "fetch")
{
    // Each call builds its own application handle from a default context.
    shell::AppHandle app(std::make_shared<shell::AppState>(config::AppContext{}));
    Fetch result;
    bridge::Invocation invocation;
    invocation.command = std::move(command);
    invocation.headers = std::move(headers);
    // The callback writes into result by reference, so the checks below expect the service to
    // reply before handle returns.
    bridge::ReplyHandle reply([&result](bridge::Reply reply) { result.replies.push_back(std::move(reply)); });
    result.handled = service.handle(app, invocation, reply);
    return result;
}

TEST(ChannelService, HandsOverAKeptReplyOnceAndExplainsEveryMiss)
{
    bridge::ChannelStore store;
    bridge::Service service = bridge::channel_service(store);
    EXPECT_EQ(service.name, "channel");
    // A kept JSON reply is stored as text, and it comes back as a prewritten JSON string, not as a
    // parsed object.
    const auto json_id = store.keep({.is_json = true, .json = "{}"});
    const auto bytes_id = store.keep({.bytes = Bytes{0, 1, 2}});

    auto json = fetch(service, {{"norvek-channel-id", std::to_string(json_id)}});
    ASSERT_EQ(json.replies.size(), 1u);
    EXPECT_EQ(json.replies[0].kind, bridge::Reply::Kind::ok);
    EXPECT_TRUE(json.replies[0].prewritten_json);
    EXPECT_EQ(std::get<Json>(json.replies[0].body), Json("{}"));

    auto bytes = fetch(service, {{"norvek-channel-id", std::to_string(bytes_id)}});
    ASSERT_EQ(bytes.replies.size(), 1u);
    EXPECT_FALSE(bytes.replies[0].prewritten_json);
    EXPECT_EQ(std::get<Bytes>(bytes.replies[0].body), (Bytes{0, 1, 2}));
    // Both entries are gone after one fetch each, so a kept reply can be taken only once.
    EXPECT_EQ(store.size(), 0u);

    // An empty, non-numeric or negative header reads as a missing id. An id already taken or never
    // issued reads as unknown data, and each miss still gets exactly one error reply.
    const std::pair<std::map<std::string, std::string>, const char*> misses[] = {
        {{}, "missing channel id header"},
        {{{"norvek-channel-id", ""}}, "missing channel id header"},
        {{{"norvek-channel-id", "12x"}}, "missing channel id header"},
        {{{"norvek-channel-id", "-1"}}, "missing channel id header"},
        {{{"norvek-channel-id", std::to_string(json_id)}}, "data not found"},
        {{{"norvek-channel-id", "999999999"}}, "data not found"},
    };
    for (const auto& [headers, text] : misses) {
        auto miss = fetch(service, headers);
        ASSERT_EQ(miss.replies.size(), 1u) << text;
        EXPECT_EQ(miss.replies[0].kind, bridge::Reply::Kind::error);
        EXPECT_EQ(std::get<Json>(miss.replies[0].body), Json(text));
    }
    // Commands other than fetch are left unhandled.
    EXPECT_FALSE(fetch(service, {}, "other").handled);
}

} // namespace
