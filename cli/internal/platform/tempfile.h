#pragma once

#include <cstddef>
#include <string>

#include "cli/internal/platform/fs.h"

// Temporary files: created under a unique name, owned by this process, and removed again
// unless they were moved elsewhere.
namespace platform {

// The system's directory for temporary files: $TMPDIR when set, otherwise /tmp.
std::string tempDir();

// Who may use a temporary file.
enum class TempAccess {
  Owner,  // the owner only
  // Whoever the folder lets use its files (on Windows the access control entries it passes
  // on; on POSIX systems setMode decides): for a file that takes the place of another there.
  Folder,
};

class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file in `dir`, named from `pattern` with its last '*' replaced by a unique
  // random string, usable as `access` says, and opens it for writing. A file for the owner
  // only is not created at all when that cannot be arranged.
  FsError create(const std::string& dir, const std::string& pattern,
                 TempAccess access = TempAccess::Owner);
  bool created() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  FsError write(const char* data, size_t size);
  // Flushes the content to disk and closes the file.
  FsError close();
  FsError setMode(unsigned mode);
  // The file was moved elsewhere: it is no longer ours to remove.
  void release();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
