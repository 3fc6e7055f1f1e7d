#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/dates/dates.h"

// The month calendar of the board's date picker: moving its cursor and drawing it.
namespace cmd::board {

// Days in the month (1..12) of the year, leap years included.
int daysInMonth(int year, int month);

// The date a picker key moves the cursor to: "h"/"left" and "l"/"right" one day, "k"/"up"
// and "j"/"down" one week, "[" and "]" one month (the day cut to the month's length);
// nullopt for any other key.
std::optional<dates::Date> calendarMove(dates::Date from, std::string_view key);

// A strict YYYY-MM-DD date that exists; nullopt otherwise.
std::optional<dates::Date> parseISODate(std::string_view text);
// The date as YYYY-MM-DD.
std::string isoDate(dates::Date date);

// The calendar block of the month holding `cursor`: title, weekday names, the days in rows
// from Monday, each line ending with a line break.
std::string renderCalendar(dates::Date cursor, dates::Date today);

}  // namespace cmd::board
