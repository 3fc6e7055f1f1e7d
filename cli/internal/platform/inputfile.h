#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/internal/platform/fs.h"

// Reading a file in pieces, so that files of any size pass through a small buffer.
namespace platform {

struct FileInfo {
  int64_t size = 0;
  bool isDirectory = false;
  bool isRegular = false;  // not a directory, FIFO, socket or device
};

class InputFile {
 public:
  // Opens the file for reading; openError() tells whether that failed. Opening never waits
  // (for a FIFO's writer, say).
  explicit InputFile(std::string path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const FsError& openError() const { return openError_; }
  // The open file's size and kind as they are now.
  FsError stat(FileInfo* info) const;
  // Whether `other` names this very file, by whatever link or relative path.
  bool isSameFileAs(const std::string& other) const;
  // Bytes read into `buf` (> 0), 0 at the end of the file, -1 with `err` set on failure.
  long read(char* buf, size_t size, FsError* err);
  // Hands the rest of the file to `write`, a piece at a time; the first failure of either.
  FsError copyTo(const std::function<FsError(const char* data, size_t size)>& write);

 private:
  std::string path_;
  int fd_ = -1;
  FsError openError_;
};

// Copies the file `source` to `target` (created with `mode`, or replaced as a whole).
FsError copyFile(const std::string& source, const std::string& target, unsigned mode);

}  // namespace platform
