#include "cli/internal/cmd/board/calendar.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include <fmt/format.h>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

namespace cmd::board {

using dates::Date;

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr int kWeek = 7;
constexpr int kTitleWidth = 20;

Date previousMonth(Date d) {
  return d.month == 1 ? Date{d.year - 1, 12, d.day} : Date{d.year, d.month - 1, d.day};
}

Date nextMonth(Date d) {
  return d.month == 12 ? Date{d.year + 1, 1, d.day} : Date{d.year, d.month + 1, d.day};
}

// The same day number in another month, cut to that month's length.
Date withDayCut(Date d) {
  d.day = std::clamp(d.day, 1, daysInMonth(d.year, d.month));
  return d;
}

Date daysBack(Date d, int days) {
  if (d.day - days >= 1) {
    return {d.year, d.month, d.day - days};
  }
  Date before = previousMonth(d);
  before.day = d.day - days + daysInMonth(before.year, before.month);
  return before;
}

Date daysForward(Date d, int days) {
  const int length = daysInMonth(d.year, d.month);
  if (d.day + days <= length) {
    return {d.year, d.month, d.day + days};
  }
  Date after = nextMonth(d);
  after.day = d.day + days - length;
  return after;
}

// Cells before the 1st in a row that starts on Monday.
int leadingCells(int year, int month) {
  using namespace std::chrono;
  const weekday first{sys_days{std::chrono::year{year} / std::chrono::month(month) / 1}};
  return static_cast<int>(first.iso_encoding()) - 1;
}

bool before(Date a, Date b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

std::string dayCell(Date day, Date cursor, Date today) {
  const std::string number = fmt::format("{:2d}", day.day);
  if (day == cursor) {
    return ui::Style().foreground(14).bold().reverse().render(number);
  }
  if (day == today) {
    return ui::WarnStyle.render(number);
  }
  if (before(day, today)) {
    return ui::DimStyle.render(number);
  }
  return number;
}

}  // namespace

int daysInMonth(int year, int month) {
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year} / std::chrono::month(month) /
                                 ::std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::optional<Date> calendarMove(Date from, std::string_view key) {
  if (key == "h" || key == "left") {
    return daysBack(from, 1);
  }
  if (key == "l" || key == "right") {
    return daysForward(from, 1);
  }
  if (key == "k" || key == "up") {
    return daysBack(from, kWeek);
  }
  if (key == "j" || key == "down") {
    return daysForward(from, kWeek);
  }
  if (key == "[") {
    return withDayCut(previousMonth(from));
  }
  if (key == "]") {
    return withDayCut(nextMonth(from));
  }
  return std::nullopt;
}

std::optional<Date> parseISODate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  auto number = [&](size_t at, size_t length) {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const Date date{number(0, 4), number(5, 2), number(8, 2)};
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > daysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

std::string isoDate(Date date) {
  return fmt::format("{:04d}-{:02d}-{:02d}", date.year, date.month, date.day);
}

std::string renderCalendar(Date cursor, Date today) {
  const std::string title = fmt::format("{} {}", kMonthNames[cursor.month - 1], cursor.year);
  const int indent = (kTitleWidth - static_cast<int>(title.size())) / 2;
  std::string block =
      "  " + std::string(static_cast<size_t>(indent), ' ') + ui::BoldStyle.render(title) + "\n";
  block += "  " + ui::DimStyle.render("Mo Tu We Th Fr Sa Su") + "\n";
  const int lead = leadingCells(cursor.year, cursor.month);
  const int length = daysInMonth(cursor.year, cursor.month);
  block += "  " + std::string(static_cast<size_t>(lead) * 3, ' ');
  for (int day = 1; day <= length; ++day) {
    block += dayCell({cursor.year, cursor.month, day}, cursor, today) + " ";
    if ((lead + day) % kWeek == 0 && day != length) {
      block += "\n  ";
    }
  }
  return block + "\n";
}

}  // namespace cmd::board
