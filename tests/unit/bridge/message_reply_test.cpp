/*
 * Tests plan_message_reply, which decides how an ok or error reply reaches the page. The reply
 * either becomes a script that calls runCallback with the value inline, or a KeptReply that the
 * page later fetches over the channel. JSON objects and arrays from 8192 bytes, and byte replies
 * from 1024 bytes, are kept only when the scheme is available and the call is not itself a channel
 * fetch. Errors always go inline to the error callback, and inline JSON over 10240 bytes is
 * wrapped in JSON.parse of a string literal. channel_fetch_script builds the fetch for a kept
 * reply, and ChannelStore hands each kept reply out once under a process-wide id.
 */
#include "bridge/message_reply.hpp"

#include <gtest/gtest.h>

using namespace norvek::bridge;

namespace {

// A JSON object whose text is exactly n bytes long.
Json object_of_size(std::size_t n)
{
    // Eleven is the length of {"data":""}, so a string of n − 11 characters brings the written
    // object to exactly n bytes; n must therefore be at least 11.
    return Json{{"data", std::string(n - 11, 'x')}};
}

bool kept(const MessageDelivery& delivery)
{
    return std::holds_alternative<KeptReply>(delivery);
}

const std::string& script(const MessageDelivery& delivery)
{
    return std::get<std::string>(delivery);
}

// All three contexts use callback 7 for success and 9 for error; only scheme_available may use the
// channel, while the scheme_blocked and fetching contexts fall back to inline scripts.
const MessageReplyContext scheme_available{.success_callback = 7, .error_callback = 9};
const MessageReplyContext scheme_blocked{.success_callback = 7, .error_callback = 9, .scheme_blocked = true};
const MessageReplyContext fetching{.success_callback = 7, .error_callback = 9, .channel_fetch = true};

TEST(MessageReply, JsonObjectsAndArraysFrom8192BytesAreKeptForTheChannel)
{
    // 8191 bytes stays inline and 8192 is kept, so the keep threshold includes its own value.
    EXPECT_FALSE(kept(plan_message_reply({Reply::Kind::ok, object_of_size(8191)}, scheme_available)));
    auto at_limit = plan_message_reply({Reply::Kind::ok, object_of_size(8192)}, scheme_available);
    ASSERT_TRUE(kept(at_limit));
    // is_json marks a kept JSON text, as against kept raw bytes, and the text kept is the value's
    // own dump.
    EXPECT_TRUE(std::get<KeptReply>(at_limit).is_json);
    EXPECT_EQ(std::get<KeptReply>(at_limit).json, object_of_size(8192).dump());
    Json array = Json::array();
    // Pushes 12345 until the written array reaches 9000 bytes, well over the keep threshold.
    while (array.dump().size() < 9000)
        array.push_back(12345);
    EXPECT_TRUE(kept(plan_message_reply({Reply::Kind::ok, array}, scheme_available)));
    // A long string is not an object or array: it is evaluated.
    EXPECT_FALSE(kept(plan_message_reply({Reply::Kind::ok, Json(std::string(20000, 'x'))}, scheme_available)));
    // Neither a page without the scheme nor a fetch itself can take the channel.
    EXPECT_FALSE(kept(plan_message_reply({Reply::Kind::ok, object_of_size(20000)}, scheme_blocked)));
    EXPECT_FALSE(kept(plan_message_reply({Reply::Kind::ok, object_of_size(20000)}, fetching)));
    // Errors are always evaluated, to the error callback.
    auto error = plan_message_reply({Reply::Kind::error, object_of_size(20000)}, scheme_available);
    ASSERT_FALSE(kept(error));
    // The error payload is above the keep threshold yet is still evaluated inline, through
    // callback 9.
    EXPECT_TRUE(script(error).starts_with("window.__NORVEK_BRIDGE__.runCallback(9, "));
}

TEST(MessageReply, BytesFrom1024AreKeptAndSmallerOnesArriveAsAnArrayBuffer)
{
    // Small byte replies arrive as an ArrayBuffer, built from a Uint8Array literal of the byte
    // values.
    auto small = plan_message_reply({Reply::Kind::ok, Bytes{0, 7, 255}}, scheme_available);
    EXPECT_EQ(script(small), "window.__NORVEK_BRIDGE__.runCallback(7, new Uint8Array([0,7,255]).buffer)");
    EXPECT_FALSE(kept(plan_message_reply({Reply::Kind::ok, Bytes(1023, 1)}, scheme_available)));
    auto at_limit = plan_message_reply({Reply::Kind::ok, Bytes(1024, 1)}, scheme_available);
    ASSERT_TRUE(kept(at_limit));
    EXPECT_FALSE(std::get<KeptReply>(at_limit).is_json);
    EXPECT_EQ(std::get<KeptReply>(at_limit).bytes, Bytes(1024, 1));
    // Without the channel bytes go as an array of numbers, whatever their size.
    EXPECT_EQ(script(plan_message_reply({Reply::Kind::ok, Bytes{1, 2}}, scheme_blocked)),
              "window.__NORVEK_BRIDGE__.runCallback(7, [1,2])");
    // Each byte 3 is written as "3," except the last, so 5000 bytes add 5000 * 2 − 1 characters
    // between the brackets; at 9999 characters this stays under the 10240 limit and is not
    // wrapped.
    EXPECT_EQ(script(plan_message_reply({Reply::Kind::ok, Bytes(5000, 3)}, fetching)).size(),
              std::string("window.__NORVEK_BRIDGE__.runCallback(7, [])").size() + 5000 * 2 - 1);
    // A long array of numbers is parsed from a string literal like any large array.
    const std::string numbers = "[" + std::string(12000 * 2 - 1, ',') + "]";
    auto large = script(plan_message_reply({Reply::Kind::ok, Bytes(12000, 3)}, scheme_blocked));
    EXPECT_TRUE(large.starts_with("window.__NORVEK_BRIDGE__.runCallback(7, JSON.parse('[3,3,3,"))
        << large.substr(0, 80);
    EXPECT_TRUE(large.ends_with(",3,3]'))"));
    EXPECT_EQ(large.size(),
              std::string("window.__NORVEK_BRIDGE__.runCallback(7, JSON.parse(''))").size() + numbers.size());
}

TEST(MessageReply, LargeObjectsEvaluatedInlineAreParsedFromAStringLiteral)
{
    const std::string prefix = "window.__NORVEK_BRIDGE__.runCallback(7, ";
    // Exactly 10240 bytes is still inlined as is, and 10241 gets the JSON.parse wrapper, so the
    // inline limit includes its own value.
    EXPECT_EQ(script(plan_message_reply({Reply::Kind::ok, object_of_size(10240)}, scheme_blocked)),
              prefix + object_of_size(10240).dump() + ")");
    auto large = script(plan_message_reply({Reply::Kind::ok, object_of_size(10241)}, scheme_blocked));
    EXPECT_EQ(large, prefix + "JSON.parse('" + object_of_size(10241).dump() + "'))");
    EXPECT_EQ(run_callback_script(3, "\"short\""), "window.__NORVEK_BRIDGE__.runCallback(3, \"short\")");
}

TEST(MessageReply, APrewrittenJsonTextTravelsAsItIs)
{
    const std::string text = object_of_size(9000).dump();
    // The third member marks the Json string as JSON text that is already written; when large it
    // is kept unchanged, and when inline it is spliced in unquoted, as the fetch case shows with
    // [1,2].
    auto again = plan_message_reply({Reply::Kind::ok, Json(text), true}, scheme_available);
    ASSERT_TRUE(kept(again));
    EXPECT_EQ(std::get<KeptReply>(again).json, text);
    EXPECT_EQ(script(plan_message_reply({Reply::Kind::ok, Json("[1,2]"), true}, fetching)),
              "window.__NORVEK_BRIDGE__.runCallback(7, [1,2])");
}

TEST(MessageReply, ChannelFetchScriptAsksForTheKeptReply)
{
    // Channel id 42 travels in the Norvek-Channel-Id header; the fetched value resolves to
    // callback 7 and a rejection goes to callback 9.
    EXPECT_EQ(channel_fetch_script(7, 9, 42),
              "window.__NORVEK_BRIDGE__.invoke(\"plugin:channel|fetch\", undefined, {headers: "
              "{\"Norvek-Channel-Id\": \"42\"}}).then((value) => window.__NORVEK_BRIDGE__.runCallback(7, value), "
              "(error) => window.__NORVEK_BRIDGE__.runCallback(9, error))");
}

TEST(ChannelStore, HandsEachReplyOverOnceUnderItsOwnId)
{
    ChannelStore store;
    // The designated initializers leave every other member at its default, so the second reply has
    // is_json false.
    auto first = store.keep({.is_json = true, .json = "[]"});
    auto second = store.keep({.bytes = Bytes{1}});
    EXPECT_NE(first, second);
    EXPECT_EQ(store.size(), 2u);
    auto taken = store.take(first);
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->is_json);
    // take removes the reply it returns, so a second take with the same id finds nothing and the
    // size drops to 1.
    EXPECT_FALSE(store.take(first).has_value());
    EXPECT_EQ(store.size(), 1u);
    // Ids come from one counter for the whole process, never reused.
    ChannelStore other;
    // A new store's first id is still larger than the last id issued by the first store.
    EXPECT_GT(other.keep({}), second);
}

} // namespace
