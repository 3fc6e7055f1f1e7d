#pragma once

#include <chrono>
#include <filesystem>

namespace platform {

// The current time as the file system stamps files with it. The kernel stamps from a clock
// that may lag the precise one by a few milliseconds, so a file written just after this
// call never looks older than it.
std::filesystem::file_time_type fileTimeNow();

}  // namespace platform
