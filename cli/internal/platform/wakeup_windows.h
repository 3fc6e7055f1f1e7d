#pragma once

#include <windows.h>

#include "cli/internal/platform/tty.h"

namespace platform {

// A manual-reset event: set by notify(), reset by drain().
struct Wakeup::Handles {
  HANDLE event = nullptr;
};

}  // namespace platform
