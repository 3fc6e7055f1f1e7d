/*
 * Creates the directory with mkdtemp, which fills in the XXXXXX in the buffer and creates the
 * directory owner-only. On failure path_ stays empty, so the destructor removes nothing.
 */
#include "cli/internal/platform/tempdir.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace platform {

TempDir::TempDir(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    openError_ = fmt::format("temporary directory: {}", ec.message());
    return;
  }
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    openError_ = fmt::format("mkdir {}: {}", pattern, std::system_category().message(errno));
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ignored;
    // Errors are ignored, since a destructor has no way to report them.
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace platform
