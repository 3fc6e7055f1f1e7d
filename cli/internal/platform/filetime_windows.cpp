/*
 * Uses the file clock itself; no coarse clock is read.
 */
#include "cli/internal/platform/filetime.h"

namespace platform {

std::filesystem::file_time_type fileTimeNow() {
  return std::filesystem::file_time_type::clock::now();
}

}  // namespace platform
