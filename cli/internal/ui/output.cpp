#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "cli/internal/ui/styles.h"

namespace ui {

int finishOutput(int status) {
  errno = 0;
  std::cout.flush();
  const bool flushFailed = std::fflush(stdout) != 0;
  const int reason = errno;
  if (!flushFailed && !std::ferror(stdout) && !std::cout.bad()) {
    return status;
  }
  if (status == 0) {
    // An earlier write may have failed without leaving its reason behind.
    Error(reason != 0 ? fmt::format("writing output: {}", std::strerror(reason))
                      : "writing output failed");
  }
  return 1;
}

}  // namespace ui
