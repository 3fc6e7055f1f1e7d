/*
 * tzset runs before every conversion, so a TZ changed since the last call takes effect.
 */
#include "cli/internal/platform/localtime.h"

#include <time.h>

namespace platform {

std::tm localTime(std::time_t when) {
  ::tzset();
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

}  // namespace platform
