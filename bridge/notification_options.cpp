/*
 * Decodes the JSON "options" value of a notify call into a NotificationOptions record, or into the
 * text of the first fault found. OptionsDecoder walks the value level by level: each object goes
 * to record() with a table of FieldRule entries, one per known key, whose lambdas write straight
 * into the output struct they capture by reference. Every level carries its JSON pointer ("" for
 * the options value itself, "/schedule/at" further down), so that the duplicate-key list, gathered
 * from the page's raw text, can be matched to the object it belongs to. The small reader functions
 * fix what absence and null mean for each kind of field.
 */
#include "bridge/notification_options.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <span>

#include "bridge/arguments.hpp"
#include "bridge/notification_date_time.hpp"
#include "config/ascii_case.hpp"
#include "config/url.hpp"

namespace norvek::bridge {

namespace {

// A decoding step yields nothing when it succeeded and the reader's text when
// it did not; the first fault ends the decoding.
using Fault = std::optional<std::string>;

// One key an object may hold and how to read it; the lambda is called even when the key is absent,
// so each rule decides between keeping a default and reporting a missing field.
struct FieldRule {
    std::string_view key;
    // The field's value (nullptr when absent) and its JSON pointer.
    std::function<Fault(const Json* value, const std::string& pointer)> read;
};

Fault type_fault(const Json& value, std::string_view expected)
{
    return invalid_type(value, expected);
}

// Used when the JSON type is right but the value is not, e.g. 300 read as "u8" gives "invalid
// value: " plus the value's description and ", expected u8".
Fault value_fault(const Json& value, std::string_view expected)
{
    return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

Fault missing_field(std::string_view key)
{
    return "missing field `" + std::string(key) + "`";
}

// Accepts any JSON integer that fits Int and leaves `out` untouched on failure. The unsigned
// branch comes first so a large unsigned value is compared as uint64 and never squeezed into
// int64. Example for u8: 255 passes, 256 is above the maximum and -1 is below zero, both value
// faults; 1.5 or "1" are type faults.
template <typename Int> Fault read_integer(const Json& value, std::string_view type_name, Int& out)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return value_fault(value, type_name);
        out = static_cast<Int>(number);
        return {};
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
            number > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
            return value_fault(value, type_name);
        out = static_cast<Int>(number);
        return {};
    }
    return type_fault(value, type_name);
}

// "string or null": null and absence both mean none.
Fault read_optional_string(const Json* value, std::optional<std::string>& out)
{
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        return type_fault(*value, "a string");
    out = value->get<std::string>();
    return {};
}

// Unlike read_optional_string, null is not treated as absence here: absence gives "missing field",
// null gives a type fault.
Fault read_required_string(const Json* value, std::string_view key, std::string& out)
{
    if (!value)
        return missing_field(key);
    if (!value->is_string())
        return type_fault(*value, "a string");
    out = value->get<std::string>();
    return {};
}

// A boolean with a default: absence keeps the default, null is a wrong type.
Fault read_boolean(const Json* value, bool& out)
{
    if (!value)
        return {};
    if (!value->is_boolean())
        return type_fault(*value, "a boolean");
    out = value->get<bool>();
    return {};
}

Fault read_optional_u8(const Json* value, std::optional<std::uint8_t>& out)
{
    if (!value || value->is_null())
        return {};
    // Read into a local first so that a failed read leaves `out` empty.
    std::uint8_t number = 0;
    if (Fault fault = read_integer(*value, "u8", number))
        return fault;
    out = number;
    return {};
}

// Absence leaves the list empty; null is a type fault because it is not an array. Items are
// appended in order; a bad item ends the read with the earlier items already appended, but the
// whole decode fails then anyway.
Fault read_string_list(const Json* value, std::vector<std::string>& out)
{
    if (!value)
        return {};
    if (!value->is_array())
        return type_fault(*value, "a sequence");
    for (const Json& item : *value) {
        if (!item.is_string())
            return type_fault(item, "a string");
        out.push_back(item.get<std::string>());
    }
    return {};
}

// Compared without regard to case, as the page may write "Day" or "DAY".
std::optional<ScheduleUnit> schedule_unit(std::string_view word)
{
    // Lookup is done on the lowercased word, so the page's "twoWeeks" becomes "twoweeks" and
    // matches two_weeks.
    static constexpr std::array<std::pair<std::string_view, ScheduleUnit>, 8> units{{
        {"year", ScheduleUnit::year},
        {"month", ScheduleUnit::month},
        {"twoweeks", ScheduleUnit::two_weeks},
        {"week", ScheduleUnit::week},
        {"day", ScheduleUnit::day},
        {"hour", ScheduleUnit::hour},
        {"minute", ScheduleUnit::minute},
        {"second", ScheduleUnit::second},
    }};
    const std::string lower = config::ascii_lowercase(word);
    for (const auto& [name, unit] : units) {
        if (lower == name)
            return unit;
    }
    return std::nullopt;
}

// Holds only a reference to the duplicate list, so it must not outlive it;
// decode_notification_options uses it as a temporary for one call.
class OptionsDecoder {
public:
    explicit OptionsDecoder(const std::vector<DuplicateKey>& duplicates) : m_duplicates(duplicates) {}

    Fault options(const Json& value, NotificationOptions& out) const
    {
        bool has_id = false;
        // The rules are built on each call because their lambdas capture this call's `out` and
        // `has_id`. An "id" of null is present, so it reaches read_integer and fails as a wrong
        // type instead of drawing a random id.
        const FieldRule rules[] = {
            {"id",
             [&](const Json* v, const std::string&) -> Fault {
                 if (!v)
                     return {};
                 has_id = true;
                 return read_integer(*v, "i32", out.id);
             }},
            {"channelId", [&](const Json* v, const std::string&) { return read_optional_string(v, out.channel_id); }},
            {"title", [&](const Json* v, const std::string&) { return read_optional_string(v, out.title); }},
            {"body", [&](const Json* v, const std::string&) { return read_optional_string(v, out.body); }},
            {"schedule", [&](const Json* v, const std::string& p) { return optional_schedule(v, p, out.schedule); }},
            {"largeBody", [&](const Json* v, const std::string&) { return read_optional_string(v, out.large_body); }},
            {"summary", [&](const Json* v, const std::string&) { return read_optional_string(v, out.summary); }},
            {"actionTypeId",
             [&](const Json* v, const std::string&) { return read_optional_string(v, out.action_type_id); }},
            {"group", [&](const Json* v, const std::string&) { return read_optional_string(v, out.group); }},
            {"groupSummary", [&](const Json* v, const std::string&) { return read_boolean(v, out.group_summary); }},
            {"sound", [&](const Json* v, const std::string&) { return read_optional_string(v, out.sound); }},
            {"inboxLines", [&](const Json* v, const std::string&) { return read_string_list(v, out.inbox_lines); }},
            {"icon", [&](const Json* v, const std::string&) { return read_optional_string(v, out.icon); }},
            {"largeIcon", [&](const Json* v, const std::string&) { return read_optional_string(v, out.large_icon); }},
            {"iconColor", [&](const Json* v, const std::string&) { return read_optional_string(v, out.icon_color); }},
            {"attachments", [&](const Json* v, const std::string& p) { return attachments(v, p, out.attachments); }},
            {"extra", [&](const Json* v, const std::string&) { return extra(v, out.extra); }},
            {"ongoing", [&](const Json* v, const std::string&) { return read_boolean(v, out.ongoing); }},
            {"autoCancel", [&](const Json* v, const std::string&) { return read_boolean(v, out.auto_cancel); }},
            {"silent", [&](const Json* v, const std::string&) { return read_boolean(v, out.silent); }},
        };
        // The empty pointer stands for the options value itself, matching duplicates that the
        // caller has made relative to "/options".
        if (Fault fault = record(value, "", "struct NotificationOptions", rules))
            return fault;
        // Drawn only after every field decoded; the 32-bit random value is cast to int32, so the
        // id may be negative.
        if (!has_id)
            out.id = static_cast<std::int32_t>(g_random_int());
        return {};
    }

private:
    // An object whose known fields each occur once, read field by field in
    // the order of `rules`. Keys not in `rules` are ignored, repeated or not.
    Fault record(const Json& value, const std::string& pointer, std::string_view expected,
                 std::span<const FieldRule> rules) const
    {
        // The type check comes first: a non-object has no fields, and its duplicate entries cannot
        // be checked.
        if (!value.is_object())
            return type_fault(value, expected);
        // Duplicates count only when they sit at exactly this object's pointer and name a key of
        // this table. E.g. a repeated "date" under "/schedule/at" fails schedule_at's record, but
        // not the outer one at "".
        for (const DuplicateKey& duplicate : m_duplicates) {
            if (duplicate.object != pointer)
                continue;
            for (const FieldRule& rule : rules) {
                if (rule.key == duplicate.key)
                    return "duplicate field `" + duplicate.key + "`";
            }
        }
        // Fields are read in table order, not document order, so with a bad "title" and a bad "id"
        // the "id" fault is the one returned.
        for (const FieldRule& rule : rules) {
            const auto found = value.find(std::string(rule.key));
            const Json* field = found == value.end() ? nullptr : &*found;
            // The field's own pointer is passed on so nested readers can match duplicates inside
            // it.
            if (Fault fault = rule.read(field, pointer + pointer_step(rule.key)))
                return fault;
        }
        return {};
    }

    // Absence leaves the list empty. Each element is decoded as its own record at pointer "<array
    // pointer>/<index>", e.g. "/attachments/2", and is appended only after all its fields succeed.
    Fault attachments(const Json* value, const std::string& pointer, std::vector<NotificationAttachment>& out) const
    {
        if (!value)
            return {};
        if (!value->is_array())
            return type_fault(*value, "a sequence");
        for (std::size_t index = 0; index < value->size(); ++index) {
            NotificationAttachment attachment;
            // Rebuilt for each element because the lambdas capture the fresh `attachment`.
            const FieldRule rules[] = {
                {"id", [&](const Json* v, const std::string&) { return read_required_string(v, "id", attachment.id); }},
                {"url", [&](const Json* v, const std::string&) { return absolute_url(v, attachment.url); }},
            };
            if (Fault fault =
                    record((*value)[index], pointer + "/" + std::to_string(index), "struct Attachment", rules))
                return fault;
            out.push_back(std::move(attachment));
        }
        return {};
    }

    // A missing or non-string "url" fails with the string reader's fault before the URL check
    // runs.
    static Fault absolute_url(const Json* value, std::string& out)
    {
        if (Fault fault = read_required_string(value, "url", out))
            return fault;
        // Only an absolute URL is accepted: there is no base to resolve a
        // relative one against.
        if (!config::parse_url(out))
            return value_fault(*value, "an absolute URL");
        return {};
    }

    // The object is copied as is, with no check of its contents; absence keeps the default empty
    // object, null is a type fault.
    static Fault extra(const Json* value, Json& out)
    {
        if (!value)
            return {};
        if (!value->is_object())
            return type_fault(*value, "a map");
        out = *value;
        return {};
    }

    // A schedule is a map with exactly one key naming its form.
    Fault optional_schedule(const Json* value, const std::string& pointer, std::optional<Schedule>& out) const
    {
        static constexpr std::string_view forms = "`at`, `interval`, `every`";
        if (!value || value->is_null())
            return {};
        // A bare string naming a known form gets the "unit variant" wording, since that form needs
        // content; any other string is an unknown variant.
        if (value->is_string()) {
            const std::string name = value->get<std::string>();
            if (name == "at" || name == "interval" || name == "every")
                return "invalid type: unit variant, expected struct variant";
            return "unknown variant `" + name + "`, expected one of " + std::string(forms);
        }
        if (!value->is_object())
            return type_fault(*value, "string or map");
        // A form key written twice parses to a single key, so the size check alone would pass it;
        // any duplicate recorded at the schedule's own pointer means exactly that, e.g.
        // {"at":{...},"at":{...}}.
        const bool repeated_form = std::ranges::any_of(
            m_duplicates, [&](const DuplicateKey& duplicate) { return duplicate.object == pointer; });
        // An empty map {} fails here too.
        if (value->size() != 1 || repeated_form)
            return "invalid value: map, expected map with a single key";

        const auto only = value->begin();
        const std::string form = only.key();
        const Json& content = only.value();
        // E.g. pointer "/schedule" with form "every" gives "/schedule/every" for the content's own
        // duplicate check.
        const std::string content_pointer = pointer + pointer_step(form);
        if (form == "at")
            return schedule_at(content, content_pointer, out);
        if (form == "interval")
            return schedule_interval(content, content_pointer, out);
        if (form == "every")
            return schedule_every(content, content_pointer, out);
        return "unknown variant `" + form + "`, expected one of " + std::string(forms);
    }

    Fault schedule_at(const Json& content, const std::string& pointer, std::optional<Schedule>& out) const
    {
        ScheduleAt at;
        const FieldRule rules[] = {
            {"date",
             [&](const Json* v, const std::string&) -> Fault {
                 // The date is checked with is_iso8601_date_time but stored as sent, not
                 // normalised.
                 if (Fault fault = read_required_string(v, "date", at.date))
                     return fault;
                 if (!is_iso8601_date_time(at.date))
                     return value_fault(*v, "an ISO 8601 date and time");
                 return {};
             }},
            {"repeating", [&](const Json* v, const std::string&) { return read_boolean(v, at.repeating); }},
            {"allowWhileIdle", [&](const Json* v, const std::string&) { return read_boolean(v, at.allow_while_idle); }},
        };
        if (Fault fault = record(content, pointer, "struct variant Schedule::At", rules))
            return fault;
        out = std::move(at);
        return {};
    }

    Fault schedule_interval(const Json& content, const std::string& pointer, std::optional<Schedule>& out) const
    {
        ScheduleInterval interval;
        const FieldRule rules[] = {
            {"interval",
             [&](const Json* v, const std::string& p) -> Fault {
                 // The "interval" object is required, while each of its parts is optional;
                 // {"interval":{}} yields parts that are all empty.
                 if (!v)
                     return missing_field("interval");
                 return interval_parts(*v, p, interval.interval);
             }},
            {"allowWhileIdle",
             [&](const Json* v, const std::string&) { return read_boolean(v, interval.allow_while_idle); }},
        };
        if (Fault fault = record(content, pointer, "struct variant Schedule::Interval", rules))
            return fault;
        out = std::move(interval);
        return {};
    }

    Fault interval_parts(const Json& value, const std::string& pointer, ScheduleIntervalParts& out) const
    {
        const FieldRule rules[] = {
            {"year", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.year); }},
            {"month", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.month); }},
            {"day", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.day); }},
            {"weekday", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.weekday); }},
            {"hour", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.hour); }},
            {"minute", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.minute); }},
            {"second", [&](const Json* v, const std::string&) { return read_optional_u8(v, out.second); }},
        };
        // A non-object "interval" fails here with expected "struct ScheduleInterval".
        return record(value, pointer, "struct ScheduleInterval", rules);
    }

    Fault schedule_every(const Json& content, const std::string& pointer, std::optional<Schedule>& out) const
    {
        ScheduleEvery every;
        const FieldRule rules[] = {
            {"interval",
             [&](const Json* v, const std::string&) -> Fault {
                 std::string word;
                 if (Fault fault = read_required_string(v, "interval", word))
                     return fault;
                 // A word that is not a string fails first with the string reader's fault; a
                 // string that names no unit gets the unknown-variant text below.
                 auto unit = schedule_unit(word);
                 if (!unit)
                     return "unknown variant `" + word +
                            "`, expected one of `year`, `month`, `twoWeeks`, `week`, `day`, `hour`, `minute`, "
                            "`second`";
                 every.interval = *unit;
                 return {};
             }},
            {"count",
             [&](const Json* v, const std::string&) -> Fault {
                 // Required, and any integer from 0 to 255 is accepted, 0 included.
                 if (!v)
                     return missing_field("count");
                 return read_integer(*v, "u8", every.count);
             }},
            {"allowWhileIdle",
             [&](const Json* v, const std::string&) { return read_boolean(v, every.allow_while_idle); }},
        };
        if (Fault fault = record(content, pointer, "struct variant Schedule::Every", rules))
            return fault;
        out = std::move(every);
        return {};
    }

    const std::vector<DuplicateKey>& m_duplicates;
};

} // namespace

// Returns the record only when every step succeeded; otherwise the first fault's text is moved
// into the error.
std::expected<NotificationOptions, std::string> decode_notification_options(const Json& options,
                                                                            const std::vector<DuplicateKey>& duplicates)
{
    NotificationOptions decoded;
    if (Fault fault = OptionsDecoder(duplicates).options(options, decoded))
        return std::unexpected(std::move(*fault));
    return decoded;
}

} // namespace norvek::bridge
