#pragma once

#include <cstddef>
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
// renamed over `path`. The temporary file never outlives a failure; those that writers killed
// before their rename left beside `path` are removed first, since they hold a copy of the
// content (files that live writers still hold are left alone).
FsError writeFileAtomic(const std::string& path, const std::string& content, unsigned mode);
// Removes the temporary files that FileReplacement writers of `path` left behind when they
// died before their commit; those of writers still alive (in any process) are left alone.
void removeAbandonedReplacements(const std::string& path);
// A file written in pieces that takes the place of `path` only once complete: the pieces go
// to a temporary file beside it, created with `mode` and held by this writer until it ends;
// commit() flushes it to disk and renames it over `path`. Without a successful commit the
// temporary file is removed and `path` is left as it was.
class FileReplacement {
 public:
  FileReplacement(std::string path, unsigned mode);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Why the temporary file could not be created; empty when it was.
  const FsError& openError() const { return openError_; }
  FsError write(const char* data, size_t size);
  FsError commit();

 private:
  std::string path_;
  std::string tmp_;
  int fd_ = -1;
  FsError openError_;
};

// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

}  // namespace platform
