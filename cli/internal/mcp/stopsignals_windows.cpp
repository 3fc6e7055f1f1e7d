#include "cli/internal/mcp/stopsignals.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "cli/internal/platform/win32.h"

namespace mcp {

namespace {

std::atomic<HANDLE> gWake{nullptr};
std::atomic<bool> gSignalled{false};

// Runs on a thread of its own. The first event is one write to the pipe; a repeated one goes
// on to the next handler (the system's ends the process), as a repeated signal does on POSIX
// systems. Closing the console, logging off and shutting down always go on: the process ends
// once the handlers have returned, and a later one puts the console back.
BOOL WINAPI onControl(DWORD event) {
  const bool first = !gSignalled.exchange(true);
  if (first) {
    char byte = 1;
    DWORD written = 0;
    WriteFile(gWake.load(), &byte, 1, &written, nullptr);
  }
  return first && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT);
}

}  // namespace

struct StopSignals::Previous {};

StopSignals::StopSignals() : previous_(std::make_unique<Previous>()) {
  int fds[2];
  if (_pipe(fds, 64, _O_BINARY | _O_NOINHERIT) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
  gWake.store(platform::win32::handleOf(writeFd_));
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
  // The write end first: a reader waiting on the other end then sees its end.
  _close(writeFd_);
  _close(readFd_);
}

}  // namespace mcp
