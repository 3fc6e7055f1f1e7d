// Due dates typed by the user, against any day: a date is either refused with a message or
// given as a real calendar date in the form YYYY-MM-DD; showing any text never fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/internal/dates/dates.h"

namespace {

bool isLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool isCalendarDate(const std::string& text) {
  int year = 0;
  int month = 0;
  int day = 0;
  char dash1 = 0;
  char dash2 = 0;
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &year, &dash1, &month, &dash2, &day) != 5 ||
      dash1 != '-' || dash2 != '-' || month < 1 || month > 12 || day < 1) {
    return false;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  // Any day from year 1970 to 2225.
  const dates::Date today{1970 + data[0], 1 + data[1] % 12, 1 + data[2] % 28};
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  outcome::Result<std::string> parsed = dates::parseRelativeDate(input, today);
  if (parsed.error ? parsed.error->empty() : !isCalendarDate(parsed.value)) {
    __builtin_trap();
  }
  (void)dates::formatDueDate(input, today);
  return 0;
}
