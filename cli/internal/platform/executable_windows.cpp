#include "cli/internal/platform/executable.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/internal/platform/retry.h"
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

// Refusals that last only while another program (a scanner) holds the file.
bool passing(unsigned long err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
         err == ERROR_LOCK_VIOLATION;
}

// A file operation returning success, retried while it is held up; 0 or the last error.
DWORD retried(const std::function<BOOL()>& operation) {
  return retryWhilePassing(
      [&operation]() -> unsigned long { return operation() ? ERROR_SUCCESS : GetLastError(); },
      passing);
}

constexpr std::string_view kLeftover = ".old-";

// Where a ".old" file still in use goes: a name no other file has.
std::string leftoverName(const std::string& executable) {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return fmt::format("{}{}{:08x}", executable, kLeftover, gen());
}

// Removes the ".old-*" files of earlier updates that nothing runs from any more; those still
// in use stay for the next time.
void removeLeftovers(const std::string& executable) {
  const std::filesystem::path path(win32::widen(executable));
  const std::wstring prefix = path.filename().wstring() + win32::widen(kLeftover);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().wstring().starts_with(prefix)) {
      DeleteFileW(it->path().c_str());
    }
  }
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
// moved aside, and the new file moved in (copied when it lies on another volume). A ".old"
// file that a program still runs from (a server started before the last update) cannot be
// removed either: it is moved to a name of its own, removed by a later update once nothing
// runs from it. Each step is retried for a moment while a scanner holds the file.
std::optional<ReplaceFailure> replaceExecutable(const std::string& executable,
                                                const std::string& newFile) {
  const std::string old = executable + ".old";
  const std::wstring wideExecutable = win32::widen(executable);
  const std::wstring wideOld = win32::widen(old);
  removeLeftovers(executable);
  const DWORD removed = retried([&] { return DeleteFileW(wideOld.c_str()); });
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
    retried([&] {
      return MoveFileExW(wideOld.c_str(), win32::widen(leftoverName(executable)).c_str(), 0);
    });
  }
  if (DWORD err = retried([&] {
        return MoveFileExW(wideExecutable.c_str(), wideOld.c_str(), MOVEFILE_WRITE_THROUGH);
      })) {
    return ReplaceFailure{ReplaceStep::MoveAside, renameError(executable, old, err)};
  }
  if (DWORD err = retried([&] {
        return MoveFileExW(win32::widen(newFile).c_str(), wideExecutable.c_str(),
                           MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
      })) {
    retried([&] {
      return MoveFileExW(wideOld.c_str(), wideExecutable.c_str(), MOVEFILE_WRITE_THROUGH);
    });
    return ReplaceFailure{ReplaceStep::MoveIn, renameError(newFile, executable, err)};
  }
  return std::nullopt;
}

}  // namespace platform
