#include "cli/internal/platform/stopsignals.h"

#include <windows.h>

#include <atomic>
#include <system_error>

namespace platform {

namespace {

std::atomic<const Wakeup*> gWake{nullptr};
std::atomic<bool> gSignalled{false};

// Runs on a thread of its own. The first event notifies the wake-up; a repeated one goes on
// to the next handler (the system's ends the process), as a repeated signal does on POSIX
// systems. Closing the console, logging off and shutting down always go on: the process ends
// once the handlers have returned, and a later one puts the console back.
BOOL WINAPI onControl(DWORD event) {
  const bool first = !gSignalled.exchange(true);
  if (first) {
    if (const Wakeup* wake = gWake.load()) {
      wake->notify();
    }
  }
  return first && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT);
}

}  // namespace

struct StopSignals::Previous {};

StopSignals::StopSignals(const Wakeup& wake) : previous_(std::make_unique<Previous>()) {
  gWake.store(&wake);
  gSignalled = false;
  if (!SetConsoleCtrlHandler(onControl, TRUE)) {
    DWORD err = GetLastError();
    restore();
    throw std::system_error(static_cast<int>(err), std::system_category(), "SetConsoleCtrlHandler");
  }
}

StopSignals::~StopSignals() {
  restore();
}

void StopSignals::restore() {
  SetConsoleCtrlHandler(onControl, FALSE);
  gWake.store(nullptr);
}

}  // namespace platform
