/*
 * POSIX InputFile: the file is opened without waiting, then switched back to blocking reads. stat
 * and isSameFileAs ask fstat about the open descriptor, and read retries through readRetrying.
 */
#include "cli/internal/platform/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/internal/platform/fdio_posix.h"
#include "cli/internal/platform/oserror.h"

namespace platform {
InputFile::InputFile(std::string path) : path_(std::move(path)) {
  // Without O_NONBLOCK, opening a FIFO waits until something opens it for writing; reads
  // block again afterwards.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    openError_ = osError("open", path_, errno);
    return;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

FsError InputFile::stat(FileInfo* info) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    return osError("stat", path_, errno);
  }
  info->size = st.st_size;
  info->isDirectory = S_ISDIR(st.st_mode);
  info->isRegular = S_ISREG(st.st_mode);
  return std::nullopt;
}

bool InputFile::isSameFileAs(const std::string& other) const {
  struct stat mine {};
  struct stat theirs {};
  // Same device and inode means the same file, whatever link or relative path reached it; false if
  // either stat fails.
  return ::fstat(fd_, &mine) == 0 && ::stat(other.c_str(), &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

long InputFile::read(char* buf, size_t size, FsError* err) {
  const ssize_t n = readRetrying(fd_, buf, size);
  if (n < 0) {
    *err = osError("read", path_, errno);
    return -1;
  }
  return static_cast<long>(n);
}

}  // namespace platform
