#pragma once

#include <string>

#include "cli/internal/platform/fs.h"

// A private directory in the system's temporary directory for files a command owns for a
// while: nobody else can place or replace anything in it, and names in it never collide with
// another process's.
namespace platform {

class TempDir {
 public:
  // Creates "<prefix>XXXXXX" (random letters) with owner-only access; openError() tells
  // whether that failed.
  explicit TempDir(const std::string& prefix);
  // Removes the directory with everything in it.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const FsError& openError() const { return openError_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FsError openError_;
};

}  // namespace platform
