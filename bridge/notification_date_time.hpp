#pragma once

#include <string_view>

namespace norvek::bridge {

// True for an ISO 8601 calendar date with a time of day, as
// Date.prototype.toISOString() writes it: "2025-03-01T09:30:00.000Z". Seconds
// and their fraction are optional; so is the offset ("Z", "+02:00", "+0200",
// "+02"). The date must exist (no 31 April, 29 February only in leap years).
bool is_iso8601_date_time(std::string_view text);

} // namespace norvek::bridge
