#pragma once

#include <optional>
#include <string>

namespace cmd {

// A file's SHA-256 digest as 64 lower-case hexadecimal digits, or why it could not be read.
struct FileDigest {
  std::string hex;
  std::optional<std::string> error;
};

// Reads the file back from disk in pieces; it is never held in memory whole.
FileDigest fileSHA256(const std::string& path);

}  // namespace cmd
