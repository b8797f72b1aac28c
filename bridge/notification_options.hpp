#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/duplicate_keys.hpp"
#include "bridge/payload.hpp"

namespace norvek::bridge {

// A notification as a page describes it. Only title, body, icon and sound
// change what the desktop shows; the other members are read so that a page
// gets the same argument errors for them as anywhere else, and are kept so the
// record stays whole.

struct NotificationAttachment {
    std::string id;
    std::string url; // absolute
};

struct ScheduleAt {
    std::string date; // ISO 8601 date and time, as sent
    bool repeating = false;
    bool allow_while_idle = false;
};

struct ScheduleIntervalParts {
    std::optional<std::uint8_t> year;
    std::optional<std::uint8_t> month;
    std::optional<std::uint8_t> day;
    std::optional<std::uint8_t> weekday;
    std::optional<std::uint8_t> hour;
    std::optional<std::uint8_t> minute;
    std::optional<std::uint8_t> second;
};

struct ScheduleInterval {
    ScheduleIntervalParts interval;
    bool allow_while_idle = false;
};

enum class ScheduleUnit { year, month, two_weeks, week, day, hour, minute, second };

struct ScheduleEvery {
    ScheduleUnit interval = ScheduleUnit::day;
    std::uint8_t count = 0;
    bool allow_while_idle = false;
};

using Schedule = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

struct NotificationOptions {
    std::int32_t id = 0;
    std::optional<std::string> channel_id;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<Schedule> schedule;
    std::optional<std::string> large_body;
    std::optional<std::string> summary;
    std::optional<std::string> action_type_id;
    std::optional<std::string> group;
    bool group_summary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inbox_lines;
    std::optional<std::string> icon;
    std::optional<std::string> large_icon;
    std::optional<std::string> icon_color;
    std::vector<NotificationAttachment> attachments;
    Json extra = Json::object();
    bool ongoing = false;
    bool auto_cancel = false;
    bool silent = false;
};

// Reads the value of "options". `duplicates` are the keys that occurred twice
// in the page's text, with pointers relative to the options value (see
// duplicate_keys_below). An absent "id" is drawn at random. The error is the
// JSON reader's text, e.g. "invalid type: integer `5`, expected a string" or
// "duplicate field `title`"; the caller wraps it into the argument error.
std::expected<NotificationOptions, std::string>
decode_notification_options(const Json& options, const std::vector<DuplicateKey>& duplicates = {});

} // namespace norvek::bridge
