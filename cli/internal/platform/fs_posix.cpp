/*
 * Implements the file operations with POSIX calls. FileReplacement creates a randomly named
 * "<path>.tmp-XXXXXXXX" file and holds an flock on it; write appends to it, and commit syncs,
 * closes and renames it over the target, while the destructor unlinks a file never committed.
 * removeAbandonedReplacements unlinks those temporaries whose lock can be taken, since no open
 * descriptor holds it any more. makeDirs recurses up to the first existing ancestor.
 */
#include "cli/internal/platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "cli/internal/platform/fdio_posix.h"
#include "cli/internal/platform/oserror.h"
#include "cli/internal/platform/paths.h"

namespace platform {
namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One generator per thread, seeded once, so threads share no state.
std::string randomSuffix() {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return fmt::format("{:08x}", gen());
}

std::string tempPrefix(const std::string& path) {
  return path + ".tmp-";
}

// Opens a new file beside `path` that nobody else can have opened: O_EXCL, with `mode` from the
// start so its content is never readable by others, not even briefly. The writer holds a lock
// on it for as long as the descriptor is open, which is how a leftover is told from a file in
// use: the kernel drops the lock when its holder dies.
int createTemp(const std::string& path, unsigned mode, std::string* tmp, FsError* err) {
  // Up to 100 names are tried; only EEXIST, a name already taken, moves on to the next one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = tempPrefix(path) + randomSuffix();
    int fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      return fd;
    }
    if (errno != EEXIST) {
      *err = osError("open", *tmp, errno);
      return -1;
    }
  }
  *err = osError("open", *tmp, EEXIST);
  return -1;
}

FsError writeAll(int fd, const char* data, size_t size, const std::string& path) {
  if (int err = writeFully(fd, data, size)) {
    return osError("write", path, err);
  }
  return std::nullopt;
}

}  // namespace

void removeAbandonedReplacements(const std::string& path) {
  const std::filesystem::path target = pathFromUtf8(path);
  // A bare file name is looked for in the current directory.
  const std::string dir = target.has_parent_path() ? utf8FromPath(target.parent_path()) : ".";
  // Only the file name is matched, since readdir yields bare names; e.g. "/a/cfg" matches
  // "cfg.tmp-1a2b3c4d".
  const std::string prefix = tempPrefix(utf8FromPath(target.filename()));
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (!std::string_view(entry->d_name).starts_with(prefix)) {
      continue;
    }
    const std::string leftover = utf8FromPath(pathFromUtf8(dir) / entry->d_name);
    // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from waiting on special
    // files.
    int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    // The lock is granted without waiting only when no descriptor holds it, so the files of live
    // writers stay.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(leftover.c_str());
    }
    ::close(fd);
  }
  ::closedir(listing);
}

std::optional<std::string> homeDir(std::string* why) {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as undefined.
  if (home == nullptr || *home == '\0') {
    *why = "$HOME is not defined";
    return std::nullopt;
  }
  return std::string(home);
}

FsError makeDirs(const std::string& path, unsigned mode) {
  if (isDirectory(path)) {
    return std::nullopt;
  }
  struct stat st {};
  // Something that is not a directory already has this name.
  if (::stat(path.c_str(), &st) == 0) {
    return osError("mkdir", path, ENOTDIR);
  }
  const std::string parent = utf8FromPath(pathFromUtf8(path).parent_path());
  // Stops at the root, whose parent is itself, and at a relative name without a parent.
  if (!parent.empty() && parent != path) {
    if (FsError err = makeDirs(parent, mode)) {
      return err;
    }
  }
  // Another process may have created it meanwhile; that is as good as creating it.
  if (::mkdir(path.c_str(), mode) != 0 && !isDirectory(path)) {
    return osError("mkdir", path, errno);
  }
  return std::nullopt;
}

FileReplacement::FileReplacement(std::string path, unsigned mode) : path_(std::move(path)) {
  fd_ = createTemp(path_, mode, &tmp_, &openError_);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
}

FsError FileReplacement::write(const char* data, size_t size) {
  if (fd_ < 0) {
    // A failed open reports its own error again; otherwise commit has already closed the
    // descriptor.
    return openError_ ? openError_ : osError("write", tmp_, EBADF);
  }
  return writeAll(fd_, data, size, tmp_);
}

FsError FileReplacement::commit() {
  if (fd_ < 0) {
    return openError_ ? openError_ : osError("close", tmp_, EBADF);
  }
  FsError err;
  // The data reach the disk before the rename makes them visible, so a crash cannot leave the name
  // on partial content.
  if (::fsync(fd_) != 0) {
    err = osError("sync", tmp_, errno);
  }
  // The first failure is kept: a close error is reported only when fsync succeeded.
  if (::close(fd_) != 0 && !err) {
    err = osError("close", tmp_, errno);
  }
  // Marked closed even on failure, so the destructor neither closes nor unlinks a second time.
  fd_ = -1;
  if (!err && ::rename(tmp_.c_str(), path_.c_str()) != 0) {
    err = osError("rename", tmp_, errno);
  }
  // Any failure removes the temporary and leaves path_ as it was.
  if (err) {
    ::unlink(tmp_.c_str());
  }
  return err;
}

std::optional<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string content;
  // Reads in 16 KiB pieces until a zero-byte read.
  char buf[16384];
  for (;;) {
    ssize_t n = readRetrying(fd, buf, sizeof buf);
    // A read error discards everything read so far.
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) {
      break;
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace platform
