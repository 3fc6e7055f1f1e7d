#pragma once

#include "cli/internal/platform/tty.h"

namespace platform {

// A self-pipe: a byte written makes the read end readable until it is drained. Both ends are
// non-blocking and closed on exec.
struct Wakeup::Handles {
  int read = -1;
  int write = -1;
};

}  // namespace platform
