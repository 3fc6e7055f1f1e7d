#include "cli/internal/platform/forcedend.h"

#include <atomic>

#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

std::atomic<void (*)()> gFinish{nullptr};

// Installed first, so called last: the handlers installed later (the board's, the server's)
// pass these events on. Returning FALSE leaves the end to the system's own handler.
BOOL WINAPI onEnd(DWORD event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  if (auto finish = gFinish.load()) {
    finish();
  }
  win32::endConsoleSession();
  win32::restoreStandardConsoles();
  return FALSE;
}

}  // namespace

void atForcedEnd(void (*finish)()) {
  gFinish = finish;
  SetConsoleCtrlHandler(onEnd, TRUE);
}

}  // namespace platform
