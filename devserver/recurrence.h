#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Recurrence expressions and the due date of a recurring task's next occurrence. Dates are
// calendar dates written YYYY-MM-DD.
namespace devserver {

struct Recurrence {
  enum class Unit { Day, Week, Month, Year };
  Unit unit = Unit::Day;
  int every = 1;
};

// "daily", "weekly", "monthly", "yearly", "every N days/weeks/months" (any case, singular
// units too); nullopt for anything else.
std::optional<Recurrence> parseRecurrence(const std::string& text);

// Whether the text is a real calendar date in the form YYYY-MM-DD.
bool isCalendarDate(const std::string& text);

// `from` (YYYY-MM-DD) moved on by one step of the recurrence. A day the target month lacks
// becomes that month's last day (a monthly task due on the 31st stays at month ends).
std::string nextOccurrence(const std::string& from, const Recurrence& rule);

// The UTC calendar date of a Unix time, as YYYY-MM-DD.
std::string utcDate(int64_t unixSeconds);

}  // namespace devserver
