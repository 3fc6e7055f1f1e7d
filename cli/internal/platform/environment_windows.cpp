/*
 * Reads the wide command line and environment and converts each value to UTF-8 with win32::narrow.
 */
#include "cli/internal/platform/environment.h"

#include "cli/internal/platform/win32.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {

namespace win32 {

// Skips the first word, the program name; a failed split yields no arguments.
std::vector<std::string> argumentsOf(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(commandLine, &count);
  if (words == nullptr) {
    return {};
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    args.push_back(narrow(words[i]));
  }
  // CommandLineToArgvW returns one allocated block, which LocalFree releases.
  LocalFree(words);
  return args;
}

}  // namespace win32

std::vector<std::string> commandLineArguments(int, char**) {
  return win32::argumentsOf(GetCommandLineW());
}

std::optional<std::string> environmentVariable(const char* name) {
  const std::wstring wideName = win32::widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // Cleared first because a zero length also means an empty value, which only the error code
    // tells apart from an unset one.
    SetLastError(ERROR_SUCCESS);
    DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      return std::nullopt;
    }
    // On success the length excludes the null and so is below the buffer size; e.g. "abc" in 64
    // units returns 3.
    if (length < value.size()) {
      value.resize(length);
      return win32::narrow(value);
    }
    // Too small: the length asked for counts the terminating null.
    value.resize(length);
  }
}

}  // namespace platform
