/*
 * Tests decode_notification_options, which reads the "options" member of a notify call into a
 * NotificationOptions record. Alongside it run find_duplicate_keys and duplicate_keys_below, which
 * report keys repeated in the raw text, and is_iso8601_date_time, which checks schedule dates.
 * Repeats have to be found on the text, because a parsed Json keeps only the last value of a
 * repeated key. decode_payload therefore parses the payload, scans the same text for repeats and
 * passes on only those under /options. Accepted cases run a per-case check on the decoded record,
 * while refused cases must reproduce the error text exactly.
 */
#include "bridge/notification_options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "bridge/notification_date_time.hpp"
#include "bridge/duplicate_keys.hpp"

using norvek::bridge::decode_notification_options;
using norvek::bridge::duplicate_keys_below;
using norvek::bridge::DuplicateKey;
using norvek::bridge::find_duplicate_keys;
using norvek::bridge::is_iso8601_date_time;
using norvek::bridge::Json;
using norvek::bridge::NotificationOptions;
using norvek::bridge::ScheduleAt;
using norvek::bridge::ScheduleEvery;
using norvek::bridge::ScheduleInterval;
using norvek::bridge::ScheduleUnit;

namespace {

// Decodes "options" the way the notify command does: the page's whole
// argument text, with the keys it repeats.
std::expected<NotificationOptions, std::string> decode_payload(const std::string& payload_text)
{
    // Every payload in these tables is well-formed JSON, so parse does not throw here.
    const Json payload = Json::parse(payload_text);
    // duplicate_keys_below narrows the repeats to those inside the /options pointer, so repeats
    // elsewhere in the payload never cause a refusal.
    return decode_notification_options(payload.at("options"),
                                       duplicate_keys_below(find_duplicate_keys(payload_text), "/options"));
}

// name becomes the generated test name, options is the text of the record alone, and check asserts
// whatever the case needs on the decoded result.
struct Accepted {
    const char* name;
    const char* options;
    std::function<void(const NotificationOptions&)> check;
};

// An empty fixture; each TEST_P reads its case through GetParam.
class AcceptedOptions : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedOptions, DecodesTheRecord)
{
    const Accepted& c = GetParam();
    // Wraps the record text as the options member of an otherwise empty payload.
    auto decoded = decode_payload(std::string(R"({"options": )") + c.options + "}");
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    c.check(*decoded);
}

// The last argument turns each case's name into its test name, so the names must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Notification, AcceptedOptions,
    testing::Values(
        Accepted{"empty_record_has_the_defaults", "{}",
                 [](const NotificationOptions& o) {
                     // Optional texts, the schedule and the channel are absent, the flags are
                     // false, the lists are empty, and extra is an empty object rather than null.
                     EXPECT_FALSE(o.title || o.body || o.icon || o.sound || o.schedule || o.channel_id);
                     EXPECT_FALSE(o.group_summary || o.ongoing || o.auto_cancel || o.silent);
                     EXPECT_TRUE(o.inbox_lines.empty() && o.attachments.empty());
                     EXPECT_EQ(o.extra, Json::object());
                 }},
        Accepted{"every_key_of_the_record",
                 R"({"id": -7, "channelId": "c", "title": "T", "body": "B", "largeBody": "LB", "summary": "S",
                     "actionTypeId": "A", "group": "G", "groupSummary": true, "sound": "bell",
                     "inboxLines": ["one", "two"], "icon": "dialog-information", "largeIcon": "LI",
                     "iconColor": "#ff0000", "attachments": [{"id": "a1", "url": "https://example.com/a.png"}],
                     "extra": {"k": [1, {"x": null}]}, "ongoing": true, "autoCancel": true, "silent": true,
                     "schedule": {"at": {"date": "2025-03-01T09:30:00.000Z", "repeating": true}}})",
                 [](const NotificationOptions& o) {
                     // A negative id inside the i32 range is kept as given.
                     EXPECT_EQ(o.id, -7);
                     EXPECT_EQ(o.channel_id, "c");
                     EXPECT_EQ(o.title, "T");
                     EXPECT_EQ(o.body, "B");
                     EXPECT_EQ(o.large_body, "LB");
                     EXPECT_EQ(o.summary, "S");
                     EXPECT_EQ(o.action_type_id, "A");
                     EXPECT_EQ(o.group, "G");
                     EXPECT_TRUE(o.group_summary);
                     EXPECT_EQ(o.sound, "bell");
                     EXPECT_EQ(o.inbox_lines, (std::vector<std::string>{"one", "two"}));
                     EXPECT_EQ(o.icon, "dialog-information");
                     EXPECT_EQ(o.large_icon, "LI");
                     EXPECT_EQ(o.icon_color, "#ff0000");
                     ASSERT_EQ(o.attachments.size(), 1u);
                     EXPECT_EQ(o.attachments[0].id, "a1");
                     EXPECT_EQ(o.attachments[0].url, "https://example.com/a.png");
                     EXPECT_EQ(o.extra, Json::parse(R"({"k": [1, {"x": null}]})"));
                     EXPECT_TRUE(o.ongoing && o.auto_cancel && o.silent);
                     ASSERT_TRUE(o.schedule);
                     // The "at" key selects the ScheduleAt alternative of the schedule variant,
                     // and its date and repeating flag come through unchanged.
                     const auto* at = std::get_if<ScheduleAt>(&*o.schedule);
                     ASSERT_TRUE(at);
                     EXPECT_EQ(at->date, "2025-03-01T09:30:00.000Z");
                     EXPECT_TRUE(at->repeating);
                     // allowWhileIdle was not given, so it defaults to false.
                     EXPECT_FALSE(at->allow_while_idle);
                 }},
        Accepted{
            "null_means_none_for_texts_and_the_schedule",
            R"({"title": null, "body": null, "icon": null, "sound": null, "schedule": null, "group": null})",
            [](const NotificationOptions& o) { EXPECT_FALSE(o.title || o.body || o.icon || o.sound || o.schedule); }},
        Accepted{"keys_not_in_the_record_are_ignored",
                 R"({"title": "kept", "colour": 5, "requireInteraction": true, "data": {"a": [1, 2]}, "Title": 3})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.title, "kept"); }},
        Accepted{"id_at_the_lower_end", R"({"id": -2147483648})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.id, INT32_MIN); }},
        Accepted{"id_at_the_upper_end", R"({"id": 2147483647})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.id, INT32_MAX); }},
        Accepted{"schedule_interval_with_some_parts",
                 R"({"schedule": {"interval": {"interval": {"hour": 0, "minute": 255, "day": null},
                                               "allowWhileIdle": true}}})",
                 [](const NotificationOptions& o) {
                     // A part given as 0 is present with value 0 while a null part stays absent;
                     // 255 is the top of the u8 range and is accepted.
                     const auto* form = std::get_if<ScheduleInterval>(&*o.schedule);
                     ASSERT_TRUE(form);
                     EXPECT_EQ(form->interval.hour, 0);
                     EXPECT_EQ(form->interval.minute, 255);
                     EXPECT_FALSE(form->interval.day || form->interval.year || form->interval.second);
                     EXPECT_TRUE(form->allow_while_idle);
                 }},
        Accepted{"schedule_every_compares_the_unit_without_case",
                 R"({"schedule": {"every": {"interval": "TWOWEEKS", "count": 3}}})",
                 [](const NotificationOptions& o) {
                     // "TWOWEEKS" matches the twoWeeks unit because units are compared without
                     // regard to case.
                     const auto* form = std::get_if<ScheduleEvery>(&*o.schedule);
                     ASSERT_TRUE(form);
                     EXPECT_EQ(form->interval, ScheduleUnit::two_weeks);
                     EXPECT_EQ(form->count, 3);
                 }},
        Accepted{"schedule_at_with_only_a_date", R"({"schedule": {"at": {"date": "2024-02-29T23:59"}}})",
                 [](const NotificationOptions& o) { EXPECT_TRUE(std::holds_alternative<ScheduleAt>(*o.schedule)); }},
        Accepted{"attachments_with_absolute_urls_of_any_scheme",
                 R"({"attachments": [{"id": "a", "url": "file:///tmp/x.png"}, {"id": "b", "url": "asset://localhost/y",
                                      "extra": 1}]})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.attachments.size(), 2u); }},
        Accepted{"repeated_keys_the_record_does_not_define_are_ignored",
                 R"({"title": "t", "colour": 1, "colour": 2, "attachments": [{"id": "a", "url": "https://x/", "n": 1,
                     "n": 2}]})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.title, "t"); }},
        Accepted{"repeated_keys_inside_extra_are_its_own_business", R"({"extra": {"k": 1, "k": 2}})",
                 [](const NotificationOptions& o) { EXPECT_EQ(o.extra, Json::parse(R"({"k": 2})")); }}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

TEST(NotificationOptions, AnAbsentIdIsDrawnAtRandom)
{
    // Eight draws that all come out equal would mean the id is not drawn.
    std::set<std::int32_t> ids;
    // Called with the record alone and no list of repeated keys; with no id given, each call draws
    // one.
    for (int i = 0; i < 8; ++i)
        ids.insert(decode_notification_options(Json::object())->id);
    EXPECT_GT(ids.size(), 1u);
}

// payload is the page's whole argument text, so these cases also exercise finding repeated keys
// under /options.
struct Refused {
    const char* name;
    const char* payload; // the page's whole argument text
    const char* error;   // the JSON reader's text
};

class RefusedOptions : public testing::TestWithParam<Refused> {};

TEST_P(RefusedOptions, NamesTheFault)
{
    const Refused& c = GetParam();
    auto decoded = decode_payload(c.payload);
    ASSERT_FALSE(decoded.has_value());
    // The whole error text must match exactly, whereas the envelope tests only look for a
    // fragment.
    EXPECT_EQ(decoded.error(), c.error);
}

// A wrong type names the JSON kind, quotes the value for integers, floats, strings and booleans,
// and then says what was expected; null is refused wherever a flag, a list or extra is required.
INSTANTIATE_TEST_SUITE_P(
    Types, RefusedOptions,
    testing::Values(
        Refused{"record_is_a_text", R"({"options": "hello"})",
                R"(invalid type: string "hello", expected struct NotificationOptions)"},
        Refused{"record_is_null", R"({"options": null})", "invalid type: null, expected struct NotificationOptions"},
        Refused{"record_is_a_list", R"({"options": [1]})",
                "invalid type: sequence, expected struct NotificationOptions"},
        Refused{"title_is_a_number", R"({"options": {"title": 5}})", "invalid type: integer `5`, expected a string"},
        Refused{"body_is_a_boolean", R"({"options": {"body": true}})",
                "invalid type: boolean `true`, expected a string"},
        Refused{"icon_is_an_object", R"({"options": {"icon": {}}})", "invalid type: map, expected a string"},
        Refused{"sound_is_a_float", R"({"options": {"sound": 1.5}})",
                "invalid type: floating point `1.5`, expected a string"},
        Refused{"channel_id_is_a_list", R"({"options": {"channelId": []}})",
                "invalid type: sequence, expected a string"},
        Refused{"flag_is_null", R"({"options": {"groupSummary": null}})", "invalid type: null, expected a boolean"},
        Refused{"flag_is_a_text", R"({"options": {"silent": "yes"}})",
                R"(invalid type: string "yes", expected a boolean)"},
        Refused{"flag_is_a_number", R"({"options": {"autoCancel": 1}})",
                "invalid type: integer `1`, expected a boolean"},
        Refused{"inbox_lines_is_a_text", R"({"options": {"inboxLines": "a"}})",
                R"(invalid type: string "a", expected a sequence)"},
        Refused{"inbox_line_is_a_number", R"({"options": {"inboxLines": ["a", 2]}})",
                "invalid type: integer `2`, expected a string"},
        Refused{"inbox_lines_is_null", R"({"options": {"inboxLines": null}})",
                "invalid type: null, expected a sequence"},
        Refused{"extra_is_a_list", R"({"options": {"extra": []}})", "invalid type: sequence, expected a map"},
        Refused{"extra_is_null", R"({"options": {"extra": null}})", "invalid type: null, expected a map"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// id must fit an i32: 2147483648 and -2147483649 are one step outside each end, and a float counts
// as the wrong type even when it is whole, as 2.0 is.
INSTANTIATE_TEST_SUITE_P(
    Id, RefusedOptions,
    testing::Values(
        Refused{"one_above_the_range", R"({"options": {"id": 2147483648}})",
                "invalid value: integer `2147483648`, expected i32"},
        Refused{"one_below_the_range", R"({"options": {"id": -2147483649}})",
                "invalid value: integer `-2147483649`, expected i32"},
        Refused{"far_above_the_range", R"({"options": {"id": 18446744073709551615}})",
                "invalid value: integer `18446744073709551615`, expected i32"},
        Refused{"a_float", R"({"options": {"id": 1.5}})", "invalid type: floating point `1.5`, expected i32"},
        Refused{"a_whole_float", R"({"options": {"id": 2.0}})", "invalid type: floating point `2.0`, expected i32"},
        Refused{"a_text", R"({"options": {"id": "7"}})", R"(invalid type: string "7", expected i32)"},
        Refused{"null", R"({"options": {"id": null}})", "invalid type: null, expected i32"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Each item needs both id and url, and url must parse as an absolute URL, so a relative path or a
// host with a space is refused; a fault in the second item is reported the same way as one in the
// first.
INSTANTIATE_TEST_SUITE_P(
    Attachments, RefusedOptions,
    testing::Values(
        Refused{"not_a_list", R"({"options": {"attachments": {}}})", "invalid type: map, expected a sequence"},
        Refused{"item_not_an_object", R"({"options": {"attachments": ["x"]}})",
                R"(invalid type: string "x", expected struct Attachment)"},
        Refused{"without_url", R"({"options": {"attachments": [{"id": "a"}]}})", "missing field `url`"},
        Refused{"without_id", R"({"options": {"attachments": [{"url": "https://x/"}]}})", "missing field `id`"},
        Refused{"relative_url", R"({"options": {"attachments": [{"id": "a", "url": "images/a.png"}]}})",
                R"(invalid value: string "images/a.png", expected an absolute URL)"},
        Refused{"url_with_a_bad_host", R"({"options": {"attachments": [{"id": "a", "url": "https://exa mple.com/"}]}})",
                R"(invalid value: string "https://exa mple.com/", expected an absolute URL)"},
        Refused{"url_is_a_number", R"({"options": {"attachments": [{"id": "a", "url": 3}]}})",
                "invalid type: integer `3`, expected a string"},
        Refused{"second_item_is_wrong", R"({"options": {"attachments": [{"id": "a", "url": "https://x/"}, {"id": 1,
                "url": "https://x/"}]}})",
                "invalid type: integer `1`, expected a string"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// schedule must be a map with exactly one of the keys at, interval or every. A form name given as
// a bare string is refused as a unit variant, and an unknown name as an unknown variant. An empty
// map or one with two keys fails the single-key rule. Dates must exist, so 29 February 2025 is
// refused because 2025 is not a leap year. Interval parts and every's count are u8, which puts
// 256, 300 and -1 out of range.
INSTANTIATE_TEST_SUITE_P(
    Schedule, RefusedOptions,
    testing::Values(
        Refused{"a_number", R"({"options": {"schedule": 5}})", "invalid type: integer `5`, expected string or map"},
        Refused{"a_form_name_alone", R"({"options": {"schedule": "at"}})",
                "invalid type: unit variant, expected struct variant"},
        Refused{"an_unknown_word", R"({"options": {"schedule": "soon"}})",
                "unknown variant `soon`, expected one of `at`, `interval`, `every`"},
        Refused{"no_form", R"({"options": {"schedule": {}}})", "invalid value: map, expected map with a single key"},
        Refused{"two_forms", R"({"options": {"schedule": {"at": {"date": "2025-01-01T00:00Z"}, "every": {}}}})",
                "invalid value: map, expected map with a single key"},
        Refused{"unknown_form", R"({"options": {"schedule": {"later": {}}}})",
                "unknown variant `later`, expected one of `at`, `interval`, `every`"},
        Refused{"at_not_an_object", R"({"options": {"schedule": {"at": "2025-01-01T00:00Z"}}})",
                R"(invalid type: string "2025-01-01T00:00Z", expected struct variant Schedule::At)"},
        Refused{"at_without_date", R"({"options": {"schedule": {"at": {"repeating": true}}}})", "missing field `date`"},
        Refused{"at_date_not_a_date", R"({"options": {"schedule": {"at": {"date": "tomorrow"}}}})",
                R"(invalid value: string "tomorrow", expected an ISO 8601 date and time)"},
        Refused{"at_date_that_does_not_exist", R"({"options": {"schedule": {"at": {"date": "2025-02-29T10:00:00Z"}}}})",
                R"(invalid value: string "2025-02-29T10:00:00Z", expected an ISO 8601 date and time)"},
        Refused{"at_repeating_null", R"({"options": {"schedule": {"at": {"date": "2025-01-01T00:00Z",
                "repeating": null}}}})",
                "invalid type: null, expected a boolean"},
        Refused{"interval_without_interval", R"({"options": {"schedule": {"interval": {}}}})",
                "missing field `interval`"},
        Refused{"interval_not_an_object", R"({"options": {"schedule": {"interval": {"interval": 5}}}})",
                "invalid type: integer `5`, expected struct ScheduleInterval"},
        Refused{"interval_part_above_255", R"({"options": {"schedule": {"interval": {"interval": {"hour": 300}}}}})",
                "invalid value: integer `300`, expected u8"},
        Refused{"interval_part_negative", R"({"options": {"schedule": {"interval": {"interval": {"minute": -1}}}}})",
                "invalid value: integer `-1`, expected u8"},
        Refused{"interval_part_a_text", R"({"options": {"schedule": {"interval": {"interval": {"day": "1"}}}}})",
                R"(invalid type: string "1", expected u8)"},
        Refused{"every_unknown_unit", R"({"options": {"schedule": {"every": {"interval": "fortnight", "count": 1}}}})",
                "unknown variant `fortnight`, expected one of `year`, `month`, `twoWeeks`, `week`, `day`, `hour`, "
                "`minute`, `second`"},
        Refused{"every_without_count", R"({"options": {"schedule": {"every": {"interval": "day"}}}})",
                "missing field `count`"},
        Refused{"every_without_unit", R"({"options": {"schedule": {"every": {"count": 1}}}})",
                "missing field `interval`"},
        Refused{"every_count_above_255", R"({"options": {"schedule": {"every": {"interval": "day", "count": 256}}}})",
                "invalid value: integer `256`, expected u8"},
        Refused{"every_count_null", R"({"options": {"schedule": {"every": {"interval": "day", "count": null}}}})",
                "invalid type: null, expected u8"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// A key repeated inside the record, an attachment, a schedule form or an interval is refused, even
// when both values agree or one spelling uses an escape; a repeated form key gets the single-key
// error rather than a duplicate field error.
INSTANTIATE_TEST_SUITE_P(
    RepeatedKeys, RefusedOptions,
    testing::Values(
        Refused{"title_twice", R"({"options": {"title": "a", "title": "b"}})", "duplicate field `title`"},
        Refused{"title_twice_once_escaped", R"({"options": {"title": "a", "\u0074itle": "b"}})",
                "duplicate field `title`"},
        Refused{"flag_twice_with_the_same_value", R"({"options": {"silent": true, "silent": true}})",
                "duplicate field `silent`"},
        Refused{"attachment_id_twice",
                R"({"options": {"attachments": [{"id": "a", "url": "https://x/"}, {"id": "b", "id": "c",
                "url": "https://x/"}]}})",
                "duplicate field `id`"},
        Refused{"schedule_date_twice",
                R"({"options": {"schedule": {"at": {"date": "2025-01-01T00:00Z", "date": "2025-01-02T00:00Z"}}}})",
                "duplicate field `date`"},
        Refused{
            "schedule_form_twice",
            R"({"options": {"schedule": {"at": {"date": "2025-01-01T00:00Z"}, "at": {"date": "2025-01-01T00:00Z"}}}})",
            "invalid value: map, expected map with a single key"},
        Refused{"interval_part_twice",
                R"({"options": {"schedule": {"interval": {"interval": {"hour": 1, "hour": 2}}}}})",
                "duplicate field `hour`"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(NotificationOptions, RepeatedKeysOutsideTheRecordDoNotCount)
{
    // The repeats here sit in a sibling member, in a member whose name merely begins with
    // "options", or at the payload's top level, all outside /options, so each payload decodes.
    for (const char* payload : {
             R"({"other": {"title": 1, "title": 2}, "options": {"title": "t"}})",
             R"({"optionsX": {"title": 1, "title": 2}, "options": {"title": "t"}})",
             R"({"options": {"title": "t"}, "extra": 1, "extra": 2})",
         }) {
        auto decoded = decode_payload(payload);
        ASSERT_TRUE(decoded.has_value()) << payload << ": " << decoded.error();
        EXPECT_EQ(decoded->title, "t");
    }
}

TEST(DuplicateKeys, FindsEachRepeatedKeyWithTheObjectHoldingIt)
{
    struct Case {
        const char* text;
        std::vector<DuplicateKey> expected;
    };
    // Each entry pairs a JSON pointer to the object that holds the key with the repeated key
    // itself. Three a's give two entries, one for each repeat after the first, and the root
    // object's pointer is empty. A slash and a tilde in member names become ~1 and ~0. The same
    // key in two different objects is not a repeat, and text that does not parse, or is empty,
    // gives no entries.
    const Case cases[] = {
        {R"({"a": 1, "b": 2})", {}},
        {R"({"a": 1, "a": 2, "a": 3})", {{"", "a"}, {"", "a"}}},
        {R"([{"k": 1}, 5, "s", {"k": 1, "k": 2}])", {{"/3", "k"}}},
        {R"({"x": [null, {"y": {"z": 1, "z": 1}}]})", {{"/x/1/y", "z"}}},
        {R"({"a/b": {"m~n": {"q": 1, "q": 2}}})", {{"/a~1b/m~0n", "q"}}},
        {R"({"a": {"k": 1}, "b": {"k": 1}})", {}},
        {R"({"a": 1, "a": )", {}}, // does not parse: the transport refused it already
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_duplicate_keys(c.text), c.expected) << c.text;
}

TEST(DateTime, AcceptsIso8601DateAndTime)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // A time after T or t is required, with minutes required and seconds and a dot or comma
    // fraction optional. The offset may be Z, ±hh:mm, ±hhmm, ±hh, or left out. Second 60 is
    // allowed but 61 is not, and leap years follow the century rule, so 2000 has 29 February and
    // 1900 does not. Years may carry a sign and six digits. A bare date, a space in place of T, a
    // one-digit month or offset, an empty fraction, or trailing text is refused.
    const Case cases[] = {
        {"2025-03-01T09:30:00.000Z", true},
        {"2025-03-01T09:30:00Z", true},
        {"2025-03-01T09:30Z", true},
        {"2025-03-01T09:30", true},
        {"2025-03-01t09:30:00z", true},
        {"2025-03-01T09:30:00+02:00", true},
        {"2025-03-01T09:30:00-0530", true},
        {"2025-03-01T09:30:00+02", true},
        {"2025-03-01T09:30:00,5Z", true},
        {"2025-12-31T23:59:60Z", true},
        {"2024-02-29T00:00:00Z", true},
        {"2000-02-29T00:00:00Z", true},
        {"+275760-09-13T00:00:00.000Z", true},
        {"-000001-01-01T00:00:00.000Z", true},
        {"2025-03-01", false},
        {"2025-03-01 09:30:00Z", false},
        {"2025-3-01T09:30:00Z", false},
        {"2025-13-01T09:30:00Z", false},
        {"2025-00-01T09:30:00Z", false},
        {"2025-04-31T09:30:00Z", false},
        {"1900-02-29T00:00:00Z", false},
        {"2025-03-01T24:00:00Z", false},
        {"2025-03-01T09:60:00Z", false},
        {"2025-03-01T09:30:61Z", false},
        {"2025-03-01T09:30:00.Z", false},
        {"2025-03-01T09:30:00+2", false},
        {"2025-03-01T09:30:00+02:60", false},
        {"2025-03-01T09:30:00Z ", false},
        {"2025-03-01T09", false},
        {"", false},
        {"tomorrow", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_iso8601_date_time(c.text), c.valid) << c.text;
}

} // namespace
