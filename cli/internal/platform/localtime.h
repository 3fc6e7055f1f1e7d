#pragma once

#include <ctime>

namespace platform {

// `when` as local time, broken down, in the time zone the environment names now.
std::tm localTime(std::time_t when);

}  // namespace platform
