/*
 * Pins down the calendar rules of the date helpers against a fixed today, so no result depends on
 * the clock. parseRelativeDate turns user text into a YYYY-MM-DD string or an error message.
 * parseISODate accepts only real dates in strict form. formatDueDate renders a stored due date for
 * display, colored only while ui color output is on.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

namespace {

using dates::Date;

// This is the fixed today used by most cases; the weekday cases treat it as a Friday.
constexpr Date kFriday{2026, 3, 6};
// This suffix ends the general refusal message; the relative-date refusal carries no suffix.
const std::string kUsage = " (use YYYY-MM-DD, today, tomorrow, monday..sunday, +3d, +2w, +1m)";

struct ParseCase {
  std::string input;
  Date today;
  std::string date;   // expected result, or "" when refused
  std::string error;  // expected message when refused
};

// Input is trimmed and lower-cased before matching, and error messages echo that normalized text.
// A weekday name means the next such day strictly after today, so "friday" on a Friday lands a
// week on. In +N forms a single sign after + belongs to the number. Months add to the month field
// and let an overflowing day roll forward: 2026-01-31 +1m is February 31, which becomes
// 2026-03-03, or 2028-03-02 in a leap year.
const ParseCase kParseCases[] = {
    {" Today ", kFriday, "2026-03-06", ""},
    {"tomorrow", kFriday, "2026-03-07", ""},
    {"TOMORROW\t", kFriday, "2026-03-07", ""},
    {"friday", kFriday, "2026-03-13", ""},
    {"saturday", kFriday, "2026-03-07", ""},
    {"thursday", kFriday, "2026-03-12", ""},
    {"Sunday", kFriday, "2026-03-08", ""},
    {"monday", {2026, 12, 30}, "2027-01-04", ""},
    {"+3d", kFriday, "2026-03-09", ""},
    {"+0d", kFriday, "2026-03-06", ""},
    {"+-2d", kFriday, "2026-03-04", ""},
    {"++2d", kFriday, "2026-03-08", ""},
    {"+30d", kFriday, "2026-04-05", ""},
    {"+2w", kFriday, "2026-03-20", ""},
    {"+-1w", kFriday, "2026-02-27", ""},
    {"+1m", kFriday, "2026-04-06", ""},
    {"+12m", kFriday, "2027-03-06", ""},
    {"+-3m", kFriday, "2025-12-06", ""},
    {"+1m", {2026, 1, 31}, "2026-03-03", ""},
    {"+1m", {2028, 1, 31}, "2028-03-02", ""},
    {"+1m", {2026, 3, 31}, "2026-05-01", ""},
    {"+12m", {2028, 2, 29}, "2029-03-01", ""},
    {"+1d", {2028, 2, 28}, "2028-02-29", ""},
    {"+1d", {2026, 12, 31}, "2027-01-01", ""},
    {"2026-12-25", kFriday, "2026-12-25", ""},
    {"2028-02-29", kFriday, "2028-02-29", ""},
    {"2000-02-29", kFriday, "2000-02-29", ""},
    {"2026-02-29", kFriday, "", "invalid date: 2026-02-29" + kUsage},
    {"1900-02-29", kFriday, "", "invalid date: 1900-02-29" + kUsage},
    {"2026-3-6", kFriday, "", "invalid date: 2026-3-6" + kUsage},
    {"2026-13-01", kFriday, "", "invalid date: 2026-13-01" + kUsage},
    {"2026-04-31", kFriday, "", "invalid date: 2026-04-31" + kUsage},
    {"2026-00-10", kFriday, "", "invalid date: 2026-00-10" + kUsage},
    {"2026-03-06x", kFriday, "", "invalid date: 2026-03-06x" + kUsage},
    {"Next Friday", kFriday, "", "invalid date: next friday" + kUsage},
    {"fri", kFriday, "", "invalid date: fri" + kUsage},
    {"  in 3 days ", kFriday, "", "invalid date: in 3 days" + kUsage},
    {"", kFriday, "", "invalid date: " + kUsage},
    {"+3y", kFriday, "", "invalid date: +3y" + kUsage},
    {"+3", kFriday, "", "invalid date: +3" + kUsage},
    {"3d", kFriday, "", "invalid date: 3d" + kUsage},
    {"+xd", kFriday, "", "invalid relative date: +xd"},
    {"+xy", kFriday, "", "invalid relative date: +xy"},
    {"+ 3d", kFriday, "", "invalid relative date: + 3d"},
    {"+3.5d", kFriday, "", "invalid relative date: +3.5d"},
    {"+-+1d", kFriday, "", "invalid relative date: +-+1d"},
    {"+99999999999999999999d", kFriday, "", "invalid relative date: +99999999999999999999d"},
    {"+9999999m", kFriday, "", "invalid relative date: +9999999m"},
    {"+-999999w", kFriday, "", "invalid relative date: +-999999w"},
};

// A refused input must give an empty value and the exact message; an accepted one must give no
// message.
TEST(ParseRelativeDate, FollowsTheRulesAroundAFixedToday) {
  for (const auto& c : kParseCases) {
    auto parsed = dates::parseRelativeDate(c.input, c.today);
    if (c.error.empty()) {
      EXPECT_EQ(parsed.value, c.date) << c.input;
      EXPECT_FALSE(parsed.error.has_value()) << c.input << ": " << *parsed.error;
    } else {
      EXPECT_EQ(parsed.value, "") << c.input;
      EXPECT_EQ(parsed.error.value_or("<none>"), c.error) << c.input;
    }
  }
}

TEST(ParseISODate, ReadsOnlyStrictExistingDates) {
  // Only an exact YYYY-MM-DD of a date that exists parses. Time suffixes, slashes, single-digit
  // fields and February 29 outside leap years all give nullopt.
  EXPECT_EQ(dates::parseISODate("2028-02-29"), (Date{2028, 2, 29}));
  for (const char* text : {"2026-02-29", "2026-3-6", "2026-13-01", "2026-00-10", "soon", "",
                           "2026-03-06T10:00", "2026/03/06"}) {
    EXPECT_EQ(dates::parseISODate(text), std::nullopt) << text;
  }
}

struct FormatCase {
  std::string date;
  std::string shown;
};

TEST(FormatDueDate, ShowsTodayTomorrowMonthDayOrOverdue) {
  // Color is switched on so the escape sequences are part of the expected text, and switched off
  // again at the end.
  ui::setColorEnabled(true);
  // Today, tomorrow and past dates are wrapped in color escapes, and past dates also get a
  // trailing "!". Other future dates show a month abbreviation and day with no year, even a year
  // ahead. Text that is not a valid date comes back unchanged.
  const FormatCase cases[] = {
      {"2026-03-06", "\x1b[38;5;11mToday\x1b[0m"},
      {"2026-03-07", "\x1b[38;5;14mTomorrow\x1b[0m"},
      {"2026-03-20", "Mar 20"},
      {"2027-03-05", "Mar 5"},
      {"2026-03-05", "\x1b[38;5;9mMar 5!\x1b[0m"},
      {"2025-12-25", "\x1b[38;5;9mDec 25!\x1b[0m"},
      {"soon", "soon"},
      {"2026-3-6", "2026-3-6"},
      {"2026-02-29", "2026-02-29"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dates::formatDueDate(c.date, kFriday), c.shown) << c.date;
  }
  // Tomorrow is found across a year boundary, not by comparing day numbers.
  EXPECT_EQ(dates::formatDueDate("2027-01-01", {2026, 12, 31}), "\x1b[38;5;14mTomorrow\x1b[0m");
  ui::setColorEnabled(false);
  // Without color, the overdue "!" still shows.
  EXPECT_EQ(dates::formatDueDate("2026-03-05", kFriday), "Mar 5!");
}

}  // namespace
