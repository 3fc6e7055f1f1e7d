/*
 * Finds the running executable through /proc/self/exe and swaps in a new file by two renames,
 * keeping the previous one at "<executable>.old".
 */
#include "cli/internal/platform/executable.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/internal/platform/oserror.h"

namespace platform {

namespace {

std::string renameError(const std::string& from, const std::string& to, int err) {
  return osError("rename", from + " " + to, err);
}

}  // namespace

std::string executablePath() {
  std::error_code ec;
  // Resolves the link to the binary's real path; when it cannot be read, the invoked name is used.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !path.empty()) {
    return path.string();
  }
  return program_invocation_name;
}

std::optional<ReplaceFailure> replaceExecutable(const std::string& executable,
                                                const std::string& newFile) {
  const std::string old = executable + ".old";
  // Its failure is ignored: a missing ".old" file is the usual case.
  std::remove(old.c_str());
  if (::rename(executable.c_str(), old.c_str()) != 0) {
    return ReplaceFailure{ReplaceStep::MoveAside, renameError(executable, old, errno)};
  }
  if (::rename(newFile.c_str(), executable.c_str()) != 0) {
    // Saved before the rollback rename can overwrite errno, so the reported cause is the move-in
    // failure.
    const int err = errno;
    ::rename(old.c_str(), executable.c_str());
    return ReplaceFailure{ReplaceStep::MoveIn, renameError(newFile, executable, err)};
  }
  return std::nullopt;
}

}  // namespace platform
