#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/dates/dates.h"

// The month calendar of the board's date picker: moving its cursor and drawing it.
namespace cmd::board {

// The date a picker key moves the cursor to: "h"/"left" and "l"/"right" one day, "k"/"up"
// and "j"/"down" one week, "[" and "]" one month (the day cut to the month's length);
// nullopt for any other key.
std::optional<dates::Date> calendarMove(dates::Date from, std::string_view key);

// The calendar block of the month holding `cursor`: title, weekday names, the days in rows
// from Monday, each line ending with a line break.
std::string renderCalendar(dates::Date cursor, dates::Date today);

}  // namespace cmd::board
