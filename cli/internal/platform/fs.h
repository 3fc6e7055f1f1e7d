#pragma once

#include <optional>
#include <string>

// What the operating system offers for files: the home directory, directories and files with
// owner-only permissions. Failures carry the platform's own error text.
namespace platform {

// A failure's text; empty optional = success.
using FsError = std::optional<std::string>;

// The user's home directory; nullopt with the reason in `why` when it cannot be determined.
std::optional<std::string> homeDir(std::string* why);
// Creates `path` and any missing parents with `mode`; existing directories are left as they are.
FsError makeDirs(const std::string& path, unsigned mode);
// Replaces the file at `path` with `content` so that a crash leaves either the old file or the
// new one: a temporary file beside it, created with `mode`, is written, flushed to disk, and
// renamed over `path`. The temporary file never outlives a failure.
FsError writeFileAtomic(const std::string& path, const std::string& content, unsigned mode);
// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

}  // namespace platform
