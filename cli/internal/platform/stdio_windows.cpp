#include "cli/internal/platform/stdio.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

UINT gSavedOutputCodePage = 0;

void restoreCodePage() {
  SetConsoleOutputCP(gSavedOutputCodePage);
}

// Colour sequences are interpreted rather than shown; a console that cannot is left as it is.
void enableColourSequences(int fd) {
  HANDLE console = win32::handleOf(fd);
  DWORD mode = 0;
  if (GetConsoleMode(console, &mode)) {
    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

void prepareStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    _setmode(_fileno(stream), _O_BINARY);
  }
  DWORD mode = 0;
  if (GetConsoleMode(win32::handleOf(_fileno(stdout)), &mode) ||
      GetConsoleMode(win32::handleOf(_fileno(stderr)), &mode)) {
    gSavedOutputCodePage = GetConsoleOutputCP();
    if (gSavedOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(restoreCodePage);
    }
    enableColourSequences(_fileno(stdout));
    enableColourSequences(_fileno(stderr));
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
