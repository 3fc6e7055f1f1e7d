#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/internal/dates/dates.h"
#include "cli/internal/ui/styles.h"

// The local date under zones given by POSIX TZ strings.
namespace {

using dates::Date;

// Sets TZ for the life of the object and puts the previous value back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The calendar date at a fixed offset from UTC, worked out without the local zone.
Date dateAtOffset(std::time_t now, int offsetHours) {
  std::time_t shifted = now + offsetHours * 3600;
  std::tm utc{};
  ::gmtime_r(&shifted, &utc);
  return Date{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

TEST(LocalToday, IsTheCalendarDateOfTheProcessZone) {
  struct Zone {
    const char* tz;
    int offsetHours;
  };
  const Zone zones[] = {
      {"UTC0", 0}, {"<-03>3", -3}, {"<+09>-9", 9}, {"<+14>-14", 14}, {"<-12>12", -12}};
  for (const auto& z : zones) {
    ZoneScope scope(z.tz);
    std::time_t before = std::time(nullptr);
    Date today = dates::localToday();
    if (dateAtOffset(before, z.offsetHours) != dateAtOffset(std::time(nullptr), z.offsetHours)) {
      continue;  // midnight passed during the call
    }
    EXPECT_EQ(today, dateAtOffset(before, z.offsetHours)) << z.tz;
    ui::setColorEnabled(false);
    char due[11];
    std::snprintf(due, sizeof due, "%04d-%02d-%02d", today.year, today.month, today.day);
    EXPECT_EQ(dates::formatDueDate(due, dates::localToday()), "Today") << z.tz;
    EXPECT_EQ(dates::parseRelativeDate("today", dates::localToday()).value, due) << z.tz;
  }
}

}  // namespace
