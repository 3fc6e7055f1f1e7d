/*
 * Creates a temporary file with mkostemps and keeps its descriptor for write and close. The file
 * is removed when the object is destroyed unless release was called first. close may run before
 * destruction, leaving the destructor only the unlink.
 */
#include "cli/internal/platform/tempfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/internal/platform/fdio_posix.h"
#include "cli/internal/platform/oserror.h"

namespace platform {

std::string tempDir() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

TempFile::~TempFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (created()) {
    ::unlink(path_.c_str());
  }
}

// Created readable by the owner only either way; setMode opens a file to the others.
FsError TempFile::create(const std::string& dir, const std::string& pattern, TempAccess) {
  const size_t star = pattern.rfind('*');
  const std::string prefix = star == std::string::npos ? pattern : pattern.substr(0, star);
  const std::string suffix = star == std::string::npos ? "" : pattern.substr(star + 1);
  // For the pattern "update-*.tmp" this gives "<dir>/update-XXXXXX.tmp" and a suffix length of 4,
  // which tells mkostemps where the random letters go; without a '*', they go at the end.
  std::string name = dir + "/" + prefix + "XXXXXX" + suffix;
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = ::mkostemps(buf.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    return osError("open", name, errno);
  }
  fd_ = fd;
  path_ = buf.data();
  return std::nullopt;
}

FsError TempFile::write(const char* data, size_t size) {
  if (int err = writeFully(fd_, data, size)) {
    return osError("write", path_, err);
  }
  return std::nullopt;
}

FsError TempFile::close() {
  if (fd_ < 0) {
    return std::nullopt;
  }
  FsError err;
  if (::fsync(fd_) != 0) {
    err = osError("sync", path_, errno);
  }
  // An fsync error takes precedence over a close error, and fd_ is cleared either way so the
  // destructor does not close it again.
  if (::close(fd_) != 0 && !err) {
    err = osError("close", path_, errno);
  }
  fd_ = -1;
  return err;
}

FsError TempFile::setMode(unsigned mode) {
  if (::chmod(path_.c_str(), static_cast<mode_t>(mode)) != 0) {
    return osError("chmod", path_, errno);
  }
  return std::nullopt;
}

void TempFile::release() {
  path_.clear();
}

}  // namespace platform
