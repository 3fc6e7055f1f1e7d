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

// Runs on a thread of its own: one write to the pipe.
BOOL WINAPI onControl(DWORD) {
  char byte = 1;
  DWORD written = 0;
  WriteFile(gWake.load(), &byte, 1, &written, nullptr);
  return TRUE;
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
