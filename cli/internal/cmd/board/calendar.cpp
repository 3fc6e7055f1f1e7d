/*
 * Moves a date cursor by picker keys and draws the cursor's month as a grid of day cells.
 * calendarMove turns a key into a day, week or month step, with month steps cut to the target
 * month's length by monthsAway. renderCalendar centres the title, pads the first row with
 * leadingCells and styles each day through dayCell, measured against the cursor and today.
 */
#include "cli/internal/cmd/board/calendar.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

namespace cmd::board {

using dates::Date;

namespace {

// Indexed by month - 1, so months run 1 to 12.
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr int kWeek = 7;
// Width of the weekday row "Mo Tu We Th Fr Sa Su", over which the title is centred.
constexpr int kTitleWidth = 20;

std::chrono::year_month monthOf(Date d) {
  return std::chrono::year{d.year} / std::chrono::month(static_cast<unsigned>(d.month));
}

int daysIn(std::chrono::year_month month) {
  return static_cast<int>(static_cast<unsigned>((month / std::chrono::last).day()));
}

// The same day number `months` months away, cut to that month's length.
Date monthsAway(Date d, int months) {
  // 31 January plus one month lands in February with the day cut to 28 or 29.
  const std::chrono::year_month month = monthOf(d) + std::chrono::months{months};
  return {static_cast<int>(month.year()), static_cast<int>(static_cast<unsigned>(month.month())),
          std::min(d.day, daysIn(month))};
}

// Cells before the 1st in a row that starts on Monday.
int leadingCells(Date d) {
  const std::chrono::weekday first{std::chrono::sys_days{monthOf(d) / 1}};
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so a month starting on Sunday gets 6
  // blank cells.
  return static_cast<int>(first.iso_encoding()) - 1;
}

std::string dayCell(Date day, Date cursor, Date today) {
  const std::string number = fmt::format("{:2d}", day.day);
  // The cursor style wins over today's, and today's over the dim style of past days.
  if (day == cursor) {
    return ui::Style().foreground(14).bold().reverse().render(number);
  }
  if (day == today) {
    return ui::WarnStyle.render(number);
  }
  if (day < today) {
    return ui::DimStyle.render(number);
  }
  return number;
}

}  // namespace

std::optional<Date> calendarMove(Date from, std::string_view key) {
  if (key == "h" || key == "left") {
    return dates::addDays(from, -1);
  }
  if (key == "l" || key == "right") {
    return dates::addDays(from, 1);
  }
  if (key == "k" || key == "up") {
    return dates::addDays(from, -kWeek);
  }
  if (key == "j" || key == "down") {
    return dates::addDays(from, kWeek);
  }
  if (key == "[") {
    return monthsAway(from, -1);
  }
  if (key == "]") {
    return monthsAway(from, 1);
  }
  return std::nullopt;
}

std::string renderCalendar(Date cursor, Date today) {
  const std::string title = fmt::format("{} {}", kMonthNames[cursor.month - 1], cursor.year);
  const int indent = (kTitleWidth - static_cast<int>(title.size())) / 2;
  std::string block =
      "  " + std::string(static_cast<size_t>(indent), ' ') + ui::BoldStyle.render(title) + "\n";
  block += "  " + ui::DimStyle.render("Mo Tu We Th Fr Sa Su") + "\n";
  const int lead = leadingCells(cursor);
  const int length = daysIn(monthOf(cursor));
  // Each blank cell is three columns wide, matching a two-digit day plus its space.
  block += "  " + std::string(static_cast<size_t>(lead) * 3, ' ');
  for (int day = 1; day <= length; ++day) {
    block += dayCell({cursor.year, cursor.month, day}, cursor, today) + " ";
    // A row breaks after every seventh cell but not after the last day, so no empty row is left;
    // with lead 2 the breaks follow days 5, 12, 19 and 26.
    if ((lead + day) % kWeek == 0 && day != length) {
      block += "\n  ";
    }
  }
  return block + "\n";
}

}  // namespace cmd::board
