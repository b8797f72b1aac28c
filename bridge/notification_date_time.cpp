/*
 * Recognises ISO 8601 date-times by hand with a small cursor. is_iso8601_date_time runs date, the
 * T separator, time_of_day and offset in order over one Cursor. Each step consumes its part and
 * returns false at the first mismatch, and the cursor must finally reach the end.
 */
#include "bridge/notification_date_time.hpp"

#include <cstddef>

namespace norvek::bridge {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_position == m_text.size(); }
    char peek() const { return at_end() ? '\0' : m_text[m_position]; }

    bool take(char c)
    {
        if (peek() != c || at_end())
            return false;
        ++m_position;
        return true;
    }

    // Exactly `count` decimal digits.
    bool digits(std::size_t count, int& out)
    {
        // A failure leaves the position unchanged, so a caller can try another form; for example,
        // "12a" with a count of 3 fails without moving.
        if (m_text.size() - m_position < count)
            return false;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[m_position + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        m_position += count;
        out = value;
        return true;
    }

    bool digit_run()
    {
        const std::size_t start = m_position;
        while (!at_end() && peek() >= '0' && peek() <= '9')
            ++m_position;
        return m_position > start;
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

bool date(Cursor& cursor)
{
    int year = 0;
    // Years outside 0000-9999 carry a sign and six digits ("+275760-09-13").
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        cursor.take(cursor.peek());
        if (!cursor.digits(6, year))
            return false;
    } else if (!cursor.digits(4, year)) {
        return false;
    }
    int month = 0;
    int day = 0;
    if (!cursor.take('-') || !cursor.digits(2, month) || month < 1 || month > 12)
        return false;
    if (!cursor.take('-') || !cursor.digits(2, day))
        return false;
    // For example, "2024-02-29" passes because 2024 is a leap year, while "1900-02-29" fails
    // because 1900 divides by 100 but not by 400.
    return day >= 1 && day <= days_in_month(year, month);
}

bool time_of_day(Cursor& cursor)
{
    int hour = 0;
    int minute = 0;
    if (!cursor.digits(2, hour) || hour > 23 || !cursor.take(':') || !cursor.digits(2, minute) || minute > 59)
        return false;
    // Seconds are optional, so "T09:30Z" passes.
    if (!cursor.take(':'))
        return true;
    int second = 0;
    // 60 is a leap second.
    if (!cursor.digits(2, second) || second > 60)
        return false;
    // A fraction needs at least one digit and may have any number of them: ".5" and ".000000001"
    // pass, but a lone "." fails.
    if (cursor.take('.') || cursor.take(','))
        return cursor.digit_run();
    return true;
}

bool offset(Cursor& cursor)
{
    // Having no offset at all is accepted, and so is a lower-case z.
    if (cursor.at_end() || cursor.take('Z') || cursor.take('z'))
        return true;
    if (!cursor.take('+') && !cursor.take('-'))
        return false;
    int hours = 0;
    int minutes = 0;
    if (!cursor.digits(2, hours) || hours > 23)
        return false;
    if (cursor.at_end())
        return true;
    // The colon is optional, so "+02:00" and "+0200" both pass. "+02:" fails because two minute
    // digits must follow the colon.
    cursor.take(':');
    return cursor.digits(2, minutes) && minutes <= 59;
}

} // namespace

bool is_iso8601_date_time(std::string_view text)
{
    Cursor cursor(text);
    if (!date(cursor))
        return false;
    if (!cursor.take('T') && !cursor.take('t'))
        return false;
    return time_of_day(cursor) && offset(cursor) && cursor.at_end();
}

} // namespace norvek::bridge
