/*
 * On POSIX, path bytes pass both ways unchanged, with no conversion of encoding.
 */
#include "cli/internal/platform/paths.h"

namespace platform {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(utf8);
}

std::string utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace platform
