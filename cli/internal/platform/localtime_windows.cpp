/*
 * _tzset rereads TZ before localtime_s fills the broken-down time.
 */
#include "cli/internal/platform/localtime.h"

#include <time.h>

namespace platform {

std::tm localTime(std::time_t when) {
  _tzset();
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

}  // namespace platform
