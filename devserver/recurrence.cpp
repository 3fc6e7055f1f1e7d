/*
 * Parses recurrence phrases and does date arithmetic on YYYY-MM-DD strings with std::chrono
 * calendar types. Text is lower-cased and split on whitespace before matching, and dates are
 * validated by parseDate. nextOccurrence steps by day counts for day and week rules but by
 * year-month values for month and year rules, so the day of the month can be clamped.
 */
#include "devserver/recurrence.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include <fmt/format.h>

namespace devserver {

namespace {

using namespace std::chrono;

// Keeps the next occurrence inside four-digit years.
constexpr int kMaxEvery = 1000;

std::vector<std::string> lowerWords(const std::string& text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::istringstream in(lower);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    words.push_back(w);
  }
  return words;
}

std::optional<int> positiveCount(const std::string& word) {
  int n = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  // The whole word must be a number: "3x" stops early and fails, "-3" and "0" fall below 1, and
  // values out of int range make from_chars report an error.
  if (ec != std::errc() || end != word.data() + word.size() || n < 1 || n > kMaxEvery) {
    return std::nullopt;
  }
  return n;
}

std::optional<year_month_day> parseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  // Only the digit positions are checked here; the dashes were checked above, so stoi below always
  // sees digits.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
  }
  year_month_day ymd{year{std::stoi(text.substr(0, 4))},
                     month{unsigned(std::stoi(text.substr(5, 2)))},
                     day{unsigned(std::stoi(text.substr(8, 2)))}};
  // ok() rejects impossible dates such as 2023-02-29 or month 13.
  if (!ymd.ok()) {
    return std::nullopt;
  }
  return ymd;
}

std::string formatDate(year_month_day ymd) {
  return fmt::format("{:04}-{:02}-{:02}", int(ymd.year()), unsigned(ymd.month()),
                     unsigned(ymd.day()));
}

// The same day of the month, or the month's last day when it has fewer.
year_month_day clampedDay(year_month ym, day d) {
  // Example: 2024-01-31 plus one month gives 2024-02, whose last day is 29, so the result is
  // 2024-02-29.
  year_month_day_last last{ym / std::chrono::last};
  return ym / std::min(d, last.day());
}

}  // namespace

std::optional<Recurrence> parseRecurrence(const std::string& text) {
  static const std::map<std::string, Recurrence::Unit> single = {
      {"daily", Recurrence::Unit::Day},
      {"weekly", Recurrence::Unit::Week},
      {"monthly", Recurrence::Unit::Month},
      {"yearly", Recurrence::Unit::Year},
  };
  static const std::map<std::string, Recurrence::Unit> units = {
      {"day", Recurrence::Unit::Day},     {"days", Recurrence::Unit::Day},
      {"week", Recurrence::Unit::Week},   {"weeks", Recurrence::Unit::Week},
      {"month", Recurrence::Unit::Month}, {"months", Recurrence::Unit::Month},
  };
  auto words = lowerWords(text);
  if (words.size() == 1 && single.contains(words[0])) {
    return Recurrence{single.at(words[0]), 1};
  }
  // Only day, week and month units take a count; a Year rule comes only from the single word
  // "yearly".
  if (words.size() == 3 && words[0] == "every" && units.contains(words[2])) {
    if (auto n = positiveCount(words[1])) {
      return Recurrence{units.at(words[2]), *n};
    }
  }
  return std::nullopt;
}

bool isCalendarDate(const std::string& text) {
  return parseDate(text).has_value();
}

std::string nextOccurrence(const std::string& from, const Recurrence& rule) {
  // Text that is not a valid date is treated as 1970-01-01 rather than reported.
  year_month_day date = parseDate(from).value_or(year_month_day{year{1970}, January, day{1}});
  year_month ym{date.year(), date.month()};
  switch (rule.unit) {
    case Recurrence::Unit::Day:
      // Day and week steps go through sys_days, so they roll over months and years: 2024-12-30
      // plus 3 days is 2025-01-02.
      return formatDate(sys_days{date} + days{rule.every});
    case Recurrence::Unit::Week:
      return formatDate(sys_days{date} + days{7 * rule.every});
    case Recurrence::Unit::Month:
      return formatDate(clampedDay(ym + months{rule.every}, date.day()));
    case Recurrence::Unit::Year:
      return formatDate(clampedDay(ym + years{rule.every}, date.day()));
  }
  // Reached only if rule.unit holds a value outside the four cases.
  return from;
}

std::string utcDate(int64_t unixSeconds) {
  // floor rounds negative times down, so -1 second gives 1969-12-31.
  return formatDate(year_month_day{floor<days>(sys_seconds{seconds{unixSeconds}})});
}

}  // namespace devserver
