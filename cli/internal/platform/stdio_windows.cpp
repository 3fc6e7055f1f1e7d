#include "cli/internal/platform/stdio.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

// The console is shared with the program that started this one (a shell): what is changed
// here for the output is put back at exit.
struct OutputConsole {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD modeAtStart = 0;
  bool isConsole = false;
};
OutputConsole gOutputs[2];  // standard output, standard error
UINT gCodePageAtStart = 0;

}  // namespace

void win32::restoreStandardConsoles() noexcept {
  // In reverse: when both streams are the same console, the mode read first is the one left.
  for (int i = 1; i >= 0; --i) {
    if (gOutputs[i].isConsole) {
      SetConsoleMode(gOutputs[i].handle, gOutputs[i].modeAtStart);
    }
  }
  if (gCodePageAtStart != 0) {
    SetConsoleOutputCP(gCodePageAtStart);
  }
}

void prepareStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    _setmode(_fileno(stream), _O_BINARY);
  }
  const int fds[2] = {_fileno(stdout), _fileno(stderr)};
  bool anyConsole = false;
  for (int i = 0; i < 2; ++i) {
    gOutputs[i].handle = win32::handleOf(fds[i]);
    gOutputs[i].isConsole = GetConsoleMode(gOutputs[i].handle, &gOutputs[i].modeAtStart) != 0;
    anyConsole = anyConsole || gOutputs[i].isConsole;
  }
  if (!anyConsole) {
    return;
  }
  gCodePageAtStart = GetConsoleOutputCP();
  std::atexit([] { win32::restoreStandardConsoles(); });
  SetConsoleOutputCP(CP_UTF8);
  // Colour sequences are interpreted rather than shown; a console that cannot is left as it is.
  for (const OutputConsole& output : gOutputs) {
    if (output.isConsole) {
      SetConsoleMode(output.handle, output.modeAtStart | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
}

bool isOpen(int fd) {
  if (_get_osfhandle(fd) == -1) {
    errno = EBADF;
    return false;
  }
  return true;
}

}  // namespace platform
