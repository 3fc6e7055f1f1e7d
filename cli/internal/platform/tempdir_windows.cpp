/*
 * Picks random 48-bit names, written as 12 hexadecimal digits after the prefix, and creates the
 * directory with owner-only security. It tries again, up to 100 times, while the name is already
 * taken.
 */
#include "cli/internal/platform/tempdir.h"

#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/tempfile.h"
#include "cli/internal/platform/win32.h"

namespace platform {

TempDir::TempDir(const std::string& prefix) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  win32::OwnerOnly security;
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = fmt::format("{}\\{}{:012x}", tempDir(), prefix, gen() & 0xffffffffffffULL);
    if (CreateDirectoryW(win32::widen(name).c_str(), security.attributes())) {
      path_ = name;
      return;
    }
    // Any error other than a name collision ends the attempts at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  openError_ = win32::describe("mkdir", name, GetLastError());
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(pathFromUtf8(path_), ignored);
  }
}

}  // namespace platform
