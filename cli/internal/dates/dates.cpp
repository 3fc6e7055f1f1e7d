/*
 * Turns the due dates a user types into YYYY-MM-DD and turns stored dates into short styled
 * labels, with calendar arithmetic done through std::chrono. parseRelativeDate trims and
 * lower-cases the input, then tries ISO, today or tomorrow, a weekday name and a +N offset, in
 * that order. parseOffset bounds the count before adding days, weeks or months. formatDueDate
 * compares a parsed date with today to pick the label and style.
 */
#include "cli/internal/dates/dates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <string_view>

#include <fmt/format.h>

#include "cli/internal/platform/localtime.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/text/number.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/ui/styles.h"

namespace dates {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Offsets beyond these would leave the four-digit years a due date is written with.
constexpr int64_t kMaxDayOffset = 3'700'000;
// Weeks use kMaxDayOffset / 7, which is 528571, so every unit is bounded by roughly the same span
// of time.
constexpr int64_t kMaxMonthOffset = 120'000;

constexpr const char* kUsageError =
    "invalid date: {} (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, +1m)";

constexpr std::array<const char*, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

year_month_day toChrono(Date d) {
  return year_month_day{std::chrono::year{d.year}, std::chrono::month{unsigned(d.month)},
                        std::chrono::day{unsigned(d.day)}};
}

Date fromChrono(year_month_day ymd) {
  return Date{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

// The month number moves by n; a day the target month lacks carries into the next month.
Date addMonths(Date d, int64_t n) {
  auto target =
      std::chrono::year_month{std::chrono::year{d.year}, std::chrono::month{unsigned(d.month)}} +
      std::chrono::months{n};
  // Adds day-1 days to the first of the target month instead of setting the day. Jan 31, 2025 plus
  // one month becomes Feb 1 + 30 days, which is Mar 3.
  return fromChrono(year_month_day{sys_days{target / 1} + days{d.day - 1}});
}

bool isFourDigitYear(Date d) {
  return d.year >= 0 && d.year <= 9999;
}

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int toInt(std::string_view digits) {
  int n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

std::optional<Date> nextWeekday(std::string_view name, Date today) {
  auto it = std::find(kWeekdays.begin(), kWeekdays.end(), name);
  if (it == kWeekdays.end()) {
    return std::nullopt;
  }
  // kWeekdays starts at sunday because chrono numbers weekdays from Sunday = 0.
  std::chrono::weekday target{unsigned(it - kWeekdays.begin())};
  std::chrono::weekday current{sys_days{toChrono(today)}};
  // Weekday subtraction wraps into 0..6, so Wednesday (3) to Monday (1) gives 5. A result of 0
  // means today's own name, which maps to the same day next week.
  int64_t ahead = (target - current).count();
  return addDays(today, ahead == 0 ? 7 : ahead);
}

outcome::Result<std::string> failed(std::string message) {
  return outcome::Result<std::string>{"", std::move(message)};
}

// "+<count><unit>"; nullopt when the count reads but the unit is not one of d, w, m.
std::optional<outcome::Result<std::string>> parseOffset(const std::string& typed, Date today) {
  // The count is the text between '+' and the final unit character, so "+12w" gives "12". A count
  // that does not read fails here, before the unit is checked.
  auto count = text::parseInteger(std::string_view(typed).substr(1, typed.size() - 2));
  if (!count) {
    return failed(fmt::format("invalid relative date: {}", typed));
  }
  char unit = typed.back();
  if (unit != 'd' && unit != 'w' && unit != 'm') {
    return std::nullopt;
  }
  int64_t limit = unit == 'm' ? kMaxMonthOffset : unit == 'w' ? kMaxDayOffset / 7 : kMaxDayOffset;
  std::optional<Date> result;
  // The bound is checked before any arithmetic. A count inside it can still land outside years
  // 0..9999, and that case is refused below.
  if (*count <= limit && *count >= -limit) {
    result = unit == 'm'   ? addMonths(today, *count)
             : unit == 'w' ? addDays(today, 7 * *count)
                           : addDays(today, *count);
  }
  if (!result || !isFourDigitYear(*result)) {
    return failed(fmt::format("invalid relative date: {}", typed));
  }
  return outcome::Result<std::string>{isoDate(*result), std::nullopt};
}

}  // namespace

std::optional<Date> parseISODate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !allDigits(text.substr(0, 4)) ||
      !allDigits(text.substr(5, 2)) || !allDigits(text.substr(8, 2))) {
    return std::nullopt;
  }
  Date d{toInt(text.substr(0, 4)), toInt(text.substr(5, 2)), toInt(text.substr(8, 2))};
  // ok() rejects days past the end of the month, including 29 February outside leap years:
  // 2024-02-29 passes and 2023-02-29 fails.
  if (d.month < 1 || d.month > 12 || d.day < 1 || !toChrono(d).ok()) {
    return std::nullopt;
  }
  return d;
}

std::string isoDate(Date date) {
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

Date addDays(Date date, int64_t n) {
  return fromChrono(year_month_day{sys_days{toChrono(date)} + days{n}});
}

Date localToday() {
  std::tm local = platform::localTime(std::time(nullptr));
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

outcome::Result<std::string> parseRelativeDate(const std::string& input, Date today) {
  std::string typed = text::lowerUnicode(text::trimSpace(input));
  if (parseISODate(typed)) {
    return outcome::Result<std::string>{typed, std::nullopt};
  }
  if (typed == "today") {
    return outcome::Result<std::string>{isoDate(today), std::nullopt};
  }
  if (typed == "tomorrow") {
    return outcome::Result<std::string>{isoDate(addDays(today, 1)), std::nullopt};
  }
  if (auto day = nextWeekday(typed, today)) {
    return outcome::Result<std::string>{isoDate(*day), std::nullopt};
  }
  // Requires '+', at least one count character and a unit. An unknown unit falls through to the
  // general usage message instead of the relative-date one.
  if (typed.size() >= 3 && typed[0] == '+') {
    if (auto offset = parseOffset(typed, today)) {
      return *offset;
    }
  }
  return failed(fmt::format(kUsageError, typed));
}

std::string formatDueDate(const std::string& date, Date today) {
  auto due = parseISODate(date);
  if (!due) {
    return date;
  }
  if (*due == today) {
    return ui::WarnStyle.render("Today");
  }
  if (*due == addDays(today, 1)) {
    return ui::InfoStyle.render("Tomorrow");
  }
  // With today 2026-03-05, a due date of 2026-03-09 gives "Mar 9", and 2026-02-28 gives "Feb 28!"
  // in the error style.
  std::string label = fmt::format("{} {}", kMonths[due->month - 1], due->day);
  if (*due < today) {
    return ui::ErrorStyle.render(label + "!");
  }
  return label;
}

}  // namespace dates
