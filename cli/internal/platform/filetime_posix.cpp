/*
 * Reads the coarse realtime clock and converts its reading to a time point of the file clock.
 */
#include "cli/internal/platform/filetime.h"

#include <time.h>

namespace platform {

std::filesystem::file_time_type fileTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  // Seconds and nanoseconds combined into a system-clock time, which from_sys then maps onto the
  // file clock.
  auto since = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  std::chrono::sys_time<std::chrono::nanoseconds> now(since);
  return std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
      std::filesystem::file_time_type::clock::from_sys(now));
}

}  // namespace platform
