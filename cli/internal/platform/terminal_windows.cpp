/*
 * Terminal queries on Windows, each asking the console behind a C runtime descriptor; a descriptor
 * is a terminal only when its console mode can be read.
 */
#include "cli/internal/platform/terminal.h"

#include "cli/internal/platform/win32.h"

namespace platform {

bool isTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(win32::handleOf(fd), &mode) != 0;
}

std::optional<std::pair<int, int>> terminalSize(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(win32::handleOf(fd), &info)) {
    return std::nullopt;
  }
  // The visible window, not the whole buffer: a window from Left 0 to Right 119 gives 120 columns.
  return std::pair<int, int>{info.srWindow.Right - info.srWindow.Left + 1,
                             info.srWindow.Bottom - info.srWindow.Top + 1};
}

bool interpretsSequences(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(win32::handleOf(fd), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool isMsysTerminalPipe(int fd) {
  HANDLE handle = win32::handleOf(fd);
  if (GetFileType(handle) != FILE_TYPE_PIPE) {
    return false;
  }
  // FILE_NAME_INFO: the length in bytes, then the name.
  alignas(FILE_NAME_INFO) char buf[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  // The buffer takes names of up to MAX_PATH characters; a longer one fails the call, and the pipe
  // then counts as no MSYS pipe.
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buf, sizeof buf)) {
    return false;
  }
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buf);
  return isMsysTerminalPipeName(
      win32::narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t))));
}

}  // namespace platform
