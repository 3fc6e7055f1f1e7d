#include "cli/internal/platform/executable.h"

#include <cstdlib>
#include <vector>

#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

std::string renameError(const std::string& from, const std::string& to, DWORD err) {
  return win32::describe("rename", from + " " + to, err);
}

// As the C runtime split it; UTF-8 under the application's code page.
std::string firstWordOfCommandLine() {
  return __argc > 0 && __argv != nullptr && __argv[0] != nullptr ? __argv[0] : "";
}

}  // namespace

std::string executablePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (length == 0) {
      return firstWordOfCommandLine();
    }
    if (length < buf.size()) {
      return win32::narrow(std::wstring_view(buf.data(), length));
    }
    buf.resize(buf.size() * 2);
  }
}

// The running program's file cannot be overwritten or deleted, but it can be renamed: it is
// moved aside, and the new file moved in (copied when it lies on another volume).
std::optional<ReplaceFailure> replaceExecutable(const std::string& executable,
                                                const std::string& newFile) {
  const std::string old = executable + ".old";
  const std::wstring wideExecutable = win32::widen(executable);
  const std::wstring wideOld = win32::widen(old);
  DeleteFileW(wideOld.c_str());
  if (!MoveFileExW(wideExecutable.c_str(), wideOld.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return ReplaceFailure{ReplaceStep::MoveAside, renameError(executable, old, GetLastError())};
  }
  if (!MoveFileExW(win32::widen(newFile).c_str(), wideExecutable.c_str(),
                   MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    MoveFileExW(wideOld.c_str(), wideExecutable.c_str(), MOVEFILE_WRITE_THROUGH);
    return ReplaceFailure{ReplaceStep::MoveIn, renameError(newFile, executable, err)};
  }
  return std::nullopt;
}

}  // namespace platform
