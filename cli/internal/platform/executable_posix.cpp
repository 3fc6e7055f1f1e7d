#include "cli/internal/platform/executable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/internal/platform/fdio_posix.h"
#include "cli/internal/platform/oserror.h"
#include "cli/internal/platform/tempfile.h"

namespace platform {

namespace {

std::string renameError(const std::string& from, const std::string& to, int err) {
  return osError("rename", from + " " + to, err);
}

FsError copyInto(const std::string& from, TempFile& to) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return osError("open", from, errno);
  }
  char buf[65536];
  FsError err;
  for (;;) {
    const ssize_t n = readRetrying(fd, buf, sizeof buf);
    if (n < 0) {
      err = osError("read", from, errno);
    }
    if (n <= 0 || (err = to.write(buf, static_cast<size_t>(n)))) {
      break;
    }
  }
  ::close(fd);
  return err;
}

// The temporary directory is often a file system of its own (a tmpfs /tmp) that no rename
// can leave: the file is copied beside the destination first, so that the last step is still
// one rename within the destination's directory.
FsError moveAcrossFileSystems(const std::string& from, const std::string& to) {
  const std::string dir = std::filesystem::path(to).parent_path().string();
  TempFile staged;
  FsError err = staged.create(dir.empty() ? "." : dir, "task-update-*");
  if (!err) {
    err = copyInto(from, staged);
  }
  if (!err) {
    err = staged.close();
  }
  if (!err) {
    err = staged.setMode(0755);
  }
  if (!err && ::rename(staged.path().c_str(), to.c_str()) != 0) {
    err = renameError(staged.path(), to, errno);
  }
  if (err) {
    return err;
  }
  staged.release();
  ::unlink(from.c_str());
  return std::nullopt;
}

// Renames the file; across file systems by way of a copy staged beside the destination.
FsError moveFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) {
    return std::nullopt;
  }
  const int err = errno;
  if (err == EXDEV) {
    return moveAcrossFileSystems(from, to);
  }
  return renameError(from, to, err);
}

}  // namespace

std::string executablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !path.empty()) {
    return path.string();
  }
  return program_invocation_name;
}

std::optional<ReplaceFailure> replaceExecutable(const std::string& executable,
                                                const std::string& newFile) {
  const std::string old = executable + ".old";
  std::remove(old.c_str());
  if (::rename(executable.c_str(), old.c_str()) != 0) {
    return ReplaceFailure{ReplaceStep::MoveAside, renameError(executable, old, errno)};
  }
  if (FsError err = moveFile(newFile, executable)) {
    ::rename(old.c_str(), executable.c_str());
    return ReplaceFailure{ReplaceStep::MoveIn, *err};
  }
  return std::nullopt;
}

}  // namespace platform
