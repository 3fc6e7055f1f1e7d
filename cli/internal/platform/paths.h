#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths to and from the UTF-8 text the rest of the program keeps them in. A path is never
// built from a narrow string or read back with string() elsewhere: on Windows those go
// through the C runtime's locale and garble every non-ASCII character. On POSIX systems the
// bytes are kept as they are.
namespace platform {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace platform
