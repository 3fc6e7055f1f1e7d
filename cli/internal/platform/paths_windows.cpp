#include "cli/internal/platform/paths.h"

#include "cli/internal/platform/win32.h"

namespace platform {

// Through the wide form: bytes that are not UTF-8 become U+FFFD instead of an exception.
std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(win32::widen(utf8));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  return win32::narrow(path.native());
}

}  // namespace platform
