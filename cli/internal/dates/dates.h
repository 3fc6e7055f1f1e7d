#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/outcome/outcome.h"

// Due dates as the user types them and as the task commands and the board show them.
namespace dates {

// A calendar date without time of day or zone.
struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  // Earlier dates first.
  auto operator<=>(const Date&) const = default;
};

// A strict YYYY-MM-DD naming a day that exists; nullopt otherwise.
std::optional<Date> parseISODate(std::string_view text);
// The date as YYYY-MM-DD.
std::string isoDate(Date date);
// The date `n` days later (earlier for a negative `n`).
Date addDays(Date date, int64_t n);

// The local calendar date now, in the process's time zone (TZ honoured).
Date localToday();

// A due date typed by the user ("friday", "+2w", "2026-03-06"...) as YYYY-MM-DD, or the
// message saying why it is refused.
outcome::Result<std::string> parseRelativeDate(const std::string& input, Date today);

// "Today", "Tomorrow", "Mar 5", or "Feb 28!" when overdue (styled); other text unchanged.
std::string formatDueDate(const std::string& date, Date today);

}  // namespace dates
