/*
 * Parses typed due dates (ISO dates, today, tomorrow, weekday names, +Nd/+Nw/+Nm offsets) into
 * YYYY-MM-DD text, labels stored due dates relative to today, and compares dotted version strings.
 * Calendar arithmetic goes through std::chrono year_month_day and sys_days, using toChrono and
 * fromChrono. Each public date function has an overload that takes today explicitly and one that
 * reads the local date, so callers passing today get results that depend only on their arguments.
 */
#include "cli/internal/cmd/helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Offsets beyond these would leave the four-digit years a due date is written with.
constexpr int64_t kMaxDayOffset = 3'700'000;
constexpr int64_t kMaxMonthOffset = 120'000;

// The {} receives the trimmed, lower-cased input.
constexpr const char* kUsageError =
    "invalid date: {} (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, +1m)";

// The order matches std::chrono::weekday's encoding with Sunday as 0, which nextWeekday relies on.
constexpr std::array<const char*, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};
// Indexed by month - 1 in formatDueDate.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

year_month_day toChrono(Date d) {
  return year_month_day{std::chrono::year{d.year}, std::chrono::month{unsigned(d.month)},
                        std::chrono::day{unsigned(d.day)}};
}

Date fromChrono(year_month_day ymd) {
  return Date{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

// Going through sys_days carries days across months and years: 2024-12-31 plus 1 gives 2025-01-01.
Date addDays(Date d, int64_t n) {
  return fromChrono(year_month_day{sys_days{toChrono(d)} + days{n}});
}

// The month number moves by n; a day the target month lacks carries into the next month.
Date addMonths(Date d, int64_t n) {
  auto target =
      std::chrono::year_month{std::chrono::year{d.year}, std::chrono::month{unsigned(d.month)}} +
      std::chrono::months{n};
  // target / 1 is the first of the target month, and adding day - 1 days lets an overlong day
  // spill forward: 2023-01-31 plus one month is Feb 1 + 30 days = 2023-03-03.
  return fromChrono(year_month_day{sys_days{target / 1} + days{d.day - 1}});
}

// The only years that {:04} writes as four digits with no sign.
bool isFourDigitYear(Date d) {
  return d.year >= 0 && d.year <= 9999;
}

std::string formatDate(Date d) {
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

// True on an empty view, so callers check lengths first.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Only called on runs that allDigits has passed and that have fixed lengths of 2 or 4.
int toInt(std::string_view digits) {
  int n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

// YYYY-MM-DD, exactly, naming a day that exists.
std::optional<Date> parseStrictDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !allDigits(s.substr(0, 4)) ||
      !allDigits(s.substr(5, 2)) || !allDigits(s.substr(8, 2))) {
    return std::nullopt;
  }
  Date d{toInt(s.substr(0, 4)), toInt(s.substr(5, 2)), toInt(s.substr(8, 2))};
  // ok() rejects days past the month's end, such as 2023-02-29 or 2024-04-31.
  if (d.month < 1 || d.month > 12 || d.day < 1 || !toChrono(d).ok()) {
    return std::nullopt;
  }
  return d;
}

// A base-10 integer with an optional sign of its own, and nothing else.
std::optional<int64_t> parseCount(std::string_view s) {
  // from_chars takes a leading '-' but not '+', so '+' is stripped by hand; "+-3" is refused so a
  // count carries one sign at most.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') {
      return std::nullopt;
    }
  }
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Trailing text such as "3x" leaves end short and fails, as do an empty view and a value that
  // overflows int64_t.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return n;
}

std::optional<Date> nextWeekday(std::string_view name, Date today) {
  auto it = std::find(kWeekdays.begin(), kWeekdays.end(), name);
  if (it == kWeekdays.end()) {
    return std::nullopt;
  }
  std::chrono::weekday target{unsigned(it - kWeekdays.begin())};
  std::chrono::weekday current{sys_days{toChrono(today)}};
  // Weekday subtraction wraps modulo 7 into 0..6; 0 means today's own weekday, which moves a week
  // on, so "monday" typed on a Monday is seven days ahead.
  int64_t ahead = (target - current).count();
  return addDays(today, ahead == 0 ? 7 : ahead);
}

// An empty date with a message marks a failure.
ParsedDate failed(std::string message) {
  return ParsedDate{"", std::move(message)};
}

// "+<count><unit>"; nullopt when the count reads but the unit is not one of d, w, m.
std::optional<ParsedDate> parseOffset(const std::string& text, Date today) {
  // Drops the leading '+' and the trailing unit: "+12w" gives "12", and "+-3d" gives "-3", a date
  // three days back.
  auto count = parseCount(std::string_view(text).substr(1, text.size() - 2));
  if (!count) {
    return failed(fmt::format("invalid relative date: {}", text));
  }
  char unit = text.back();
  if (unit != 'd' && unit != 'w' && unit != 'm') {
    // Lets the caller report the general usage message instead.
    return std::nullopt;
  }
  // Bounds keep the chrono arithmetic in range; weeks get the day limit over 7 so that 7 * count
  // stays within it.
  int64_t limit = unit == 'm' ? kMaxMonthOffset : unit == 'w' ? kMaxDayOffset / 7 : kMaxDayOffset;
  std::optional<Date> result;
  if (*count <= limit && *count >= -limit) {
    result = unit == 'm'   ? addMonths(today, *count)
             : unit == 'w' ? addDays(today, 7 * *count)
                           : addDays(today, *count);
  }
  // An offset inside the bounds can still reach years outside 0..9999, which formatDate could not
  // write as YYYY.
  if (!result || !isFourDigitYear(*result)) {
    return failed(fmt::format("invalid relative date: {}", text));
  }
  return ParsedDate{formatDate(*result), std::nullopt};
}

}  // namespace
// tzset runs first because localtime_r is not required to reread the time zone setting.
Date localToday() {
  std::time_t now = std::time(nullptr);
  ::tzset();
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Forms are tried in order; a strict ISO date comes back as typed after trimming and lower-casing.
ParsedDate parseRelativeDate(const std::string& input, Date today) {
  std::string text = config::lowerUnicode(trimSpace(input));
  if (parseStrictDate(text)) {
    return ParsedDate{text, std::nullopt};
  }
  if (text == "today") {
    return ParsedDate{formatDate(today), std::nullopt};
  }
  if (text == "tomorrow") {
    return ParsedDate{formatDate(addDays(today, 1)), std::nullopt};
  }
  if (auto day = nextWeekday(text, today)) {
    return ParsedDate{formatDate(*day), std::nullopt};
  }
  // At least a '+', one count character and a unit.
  if (text.size() >= 3 && text[0] == '+') {
    if (auto offset = parseOffset(text, today)) {
      return *offset;
    }
  }
  return failed(fmt::format(kUsageError, text));
}

ParsedDate parseRelativeDate(const std::string& input) {
  return parseRelativeDate(input, localToday());
}

// Text that is not a strict date comes back unchanged.
std::string formatDueDate(const std::string& date, Date today) {
  auto due = parseStrictDate(date);
  if (!due) {
    return date;
  }
  if (*due == today) {
    return ui::WarnStyle.Render("Today");
  }
  if (*due == addDays(today, 1)) {
    return ui::InfoStyle.Render("Tomorrow");
  }
  // For example "Mar 3"; past dates also get '!' and the error style.
  std::string label = fmt::format("{} {}", kMonths[due->month - 1], due->day);
  // Compared as day counts through sys_days.
  if (sys_days{toChrono(*due)} < sys_days{toChrono(today)}) {
    return ui::ErrorStyle.Render(label + "!");
  }
  return label;
}

std::string formatDueDate(const std::string& date) {
  return formatDueDate(date, localToday());
}

// Compares dot-separated numbers part by part and returns -1, 0 or 1: "1.10" is above "1.9" since
// 10 > 9, and "1.2" equals "1.2.0" because a missing part counts as 0.
int compareVersions(const std::string& a, const std::string& b) {
  auto split = [](std::string_view version) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
      size_t dot = version.find('.', start);
      // With no dot left, dot - start is huge and substr takes the rest; an empty string yields
      // one empty part.
      parts.push_back(version.substr(start, dot - start));
      if (dot == std::string_view::npos) {
        return parts;
      }
      start = dot + 1;
    }
  };
  // A missing part, or one that is not a decimal integer ("3-beta", "v1", ""), counts as 0.
  auto number = [](const std::vector<std::string_view>& parts, size_t i) -> int64_t {
    return i < parts.size() ? parseCount(parts[i]).value_or(0) : 0;
  };
  const auto pa = split(a);
  const auto pb = split(b);
  // Runs over the longer list so trailing parts still count against the zeros of the shorter one.
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    if (number(pa, i) != number(pb, i)) {
      return number(pa, i) < number(pb, i) ? -1 : 1;
    }
  }
  return 0;
}

}  // namespace cmd
