#pragma once

#include <string>

#include "cli/internal/outcome/outcome.h"

namespace cmd::release {

// A file's SHA-256 digest as 64 lower-case hexadecimal digits, or why it could not be read.
// Reads the file back from disk in pieces; it is never held in memory whole.
outcome::Result<std::string> fileSHA256(const std::string& path);

}  // namespace cmd::release
