#include "cli/internal/platform/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "cli/internal/platform/fdio_posix.h"

namespace platform {
namespace {

std::string describe(const char* op, const std::string& path, int err) {
  return fmt::format("{} {}: {}", op, path, std::system_category().message(err));
}

}  // namespace

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    openError_ = describe("open", path_, errno);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

FsError InputFile::stat(FileInfo* info) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    return describe("stat", path_, errno);
  }
  info->size = st.st_size;
  info->isDirectory = S_ISDIR(st.st_mode);
  return std::nullopt;
}

long InputFile::read(char* buf, size_t size, FsError* err) {
  const ssize_t n = readRetrying(fd_, buf, size);
  if (n < 0) {
    *err = describe("read", path_, errno);
    return -1;
  }
  return static_cast<long>(n);
}

}  // namespace platform
