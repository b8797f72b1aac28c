/*
 * Checks the bridge's argument readers against their exact texts: how describe_json_value names
 * each JSON kind, and how string_argument and optional_argument treat present, missing, null,
 * mistyped and bytes values. Each case compares the full returned value or the full error string.
 */
#include "bridge/arguments.hpp"

#include <gtest/gtest.h>

using norvek::bridge::Bytes;
using norvek::bridge::describe_json_value;
using norvek::bridge::Invocation;
using norvek::bridge::Json;
using norvek::bridge::Payload;

namespace {

// Only the command and payload are filled. The readers are given the command name separately, and
// their error texts quote that name.
Invocation with_payload(Payload payload)
{
    Invocation invocation;
    invocation.command = "set_app_icon";
    invocation.payload = std::move(payload);
    return invocation;
}

TEST(DescribeJsonValue, NamesEachKindAsTheReaderDoes)
{
    // Integers print in full, even at the unsigned 64-bit maximum. A float with no fraction keeps
    // its ".0", and strings are quoted with their quotes, backslashes and newlines escaped. Arrays
    // and objects are named by kind only, without contents.
    const std::pair<Json, std::string> cases[] = {
        {nullptr, "null"},
        {true, "boolean `true`"},
        {false, "boolean `false`"},
        {5, "integer `5`"},
        {-5, "integer `-5`"},
        {18446744073709551615ull, "integer `18446744073709551615`"},
        {1.5, "floating point `1.5`"},
        {2.0, "floating point `2.0`"},
        {"abc", "string \"abc\""},
        {"say \"hi\"\\\n", "string \"say \\\"hi\\\"\\\\\\n\""},
        {Json::array({1, 2}), "sequence"},
        {Json::object({{"a", 1}}), "map"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(describe_json_value(value), text) << value.dump();
}

TEST(StringArgument, GivesTheValueOrTheFullErrorText)
{
    struct Case {
        const char* name;
        Payload payload;
        std::string key;
        std::string expected; // the value, or the error text
        bool ok;
    };
    // Every presence or type error carries this prefix naming the key and the command. The
    // empty-key case has its own prefix, with nothing between the backticks.
    const std::string prefix = "invalid args `name` for command `set_app_icon`: ";
    // Array and null payloads count as a missing key, just like an object without it. Only a bytes
    // payload gets its own message, and key lookup is case-sensitive.
    const Case cases[] = {
        {"present", Json{{"name", "terminal"}}, "name", "terminal", true},
        {"empty text is a text", Json{{"name", ""}}, "name", "", true},
        {"missing key", Json{{"other", "x"}}, "name", prefix + "command set_app_icon missing required key name", false},
        {"empty object", Json::object(), "name", prefix + "command set_app_icon missing required key name", false},
        {"array payload", Json::array({"terminal"}), "name", prefix + "command set_app_icon missing required key name",
         false},
        {"null payload", Json(nullptr), "name", prefix + "command set_app_icon missing required key name", false},
        {"bytes payload", Bytes{1, 2, 3}, "name",
         prefix + "command set_app_icon expected a value for key name but the IPC call used a bytes payload", false},
        {"null value", Json{{"name", nullptr}}, "name", prefix + "invalid type: null, expected a string", false},
        {"boolean", Json{{"name", true}}, "name", prefix + "invalid type: boolean `true`, expected a string", false},
        {"integer", Json{{"name", 5}}, "name", prefix + "invalid type: integer `5`, expected a string", false},
        {"float", Json{{"name", 1.5}}, "name", prefix + "invalid type: floating point `1.5`, expected a string", false},
        {"sequence", Json{{"name", Json::array()}}, "name", prefix + "invalid type: sequence, expected a string",
         false},
        {"map", Json{{"name", Json::object()}}, "name", prefix + "invalid type: map, expected a string", false},
        {"no key", Json{{"name", "x"}}, "",
         "invalid args `` for command `set_app_icon`: command set_app_icon has an argument with no name with a "
         "non-optional value",
         false},
        {"key is matched exactly", Json{{"Name", "x"}}, "name",
         prefix + "command set_app_icon missing required key name", false},
    };
    // The ASSERT ends the test on a wrong outcome, so the dereference or error() below always
    // matches what the result holds.
    for (const auto& c : cases) {
        auto value = norvek::bridge::string_argument(with_payload(c.payload), "set_app_icon", c.key);
        ASSERT_EQ(value.has_value(), c.ok) << c.name;
        EXPECT_EQ(c.ok ? *value : value.error(), c.expected) << c.name;
    }
}

TEST(OptionalArgument, AbsentAndNullAreNothingButBytesAreAnError)
{
    // The outer level of the result reports errors and the inner optional reports presence.
    auto absent = norvek::bridge::optional_argument(with_payload(Json::object()), "title", "label");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());
    // A null value reads the same as an absent key here, whereas string_argument rejects null as
    // the wrong type.
    auto null = norvek::bridge::optional_argument(with_payload(Json{{"label", nullptr}}), "title", "label");
    ASSERT_TRUE(null.has_value());
    EXPECT_FALSE(null->has_value());
    auto present = norvek::bridge::optional_argument(with_payload(Json{{"label", "main"}}), "title", "label");
    ASSERT_TRUE(present.has_value() && present->has_value());
    EXPECT_EQ(**present, "main");
    // A bytes payload is still an error, so an optional argument does not hide a payload of the
    // wrong kind.
    auto bytes = norvek::bridge::optional_argument(with_payload(Bytes{1}), "title", "label");
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), "invalid args `label` for command `title`: command title expected a value for key label "
                             "but the IPC call used a bytes payload");
}

} // namespace
