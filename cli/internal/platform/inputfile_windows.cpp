/*
 * Windows InputFile: the file is opened with CreateFileW, wrapped as a C runtime descriptor, and
 * queried through the handle behind it. Files are compared by volume serial number and file index.
 */
#include "cli/internal/platform/inputfile.h"

#include <fcntl.h>
#include <io.h>

#include "cli/internal/platform/win32.h"

namespace platform {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  // Backup semantics let a directory be opened too, so that stat() can say what it is.
  HANDLE file = CreateFileW(win32::widen(path_).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    openError_ = win32::describe("open", path_, GetLastError());
    return;
  }
  // A negative descriptor is reported as too many open files; fd_ stays negative and the file
  // counts as not opened.
  fd_ = win32::adoptHandle(file, _O_RDONLY);
  if (fd_ < 0) {
    openError_ = win32::describe("open", path_, ERROR_TOO_MANY_OPEN_FILES);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) {
    _close(fd_);
  }
}

FsError InputFile::stat(FileInfo* info) const {
  BY_HANDLE_FILE_INFORMATION about{};
  if (!GetFileInformationByHandle(win32::handleOf(fd_), &about)) {
    return win32::describe("stat", path_, GetLastError());
  }
  // Joins two 32-bit halves: high 1 and low 0 give 4294967296.
  info->size =
      static_cast<int64_t>((static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow);
  info->isDirectory = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Only a disk file that is not a directory is regular, so a pipe or console handle is not.
  info->isRegular = !info->isDirectory && GetFileType(win32::handleOf(fd_)) == FILE_TYPE_DISK;
  return std::nullopt;
}

bool InputFile::isSameFileAs(const std::string& other) const {
  // Access 0 only queries; backup semantics let a directory be opened too. Any open failure
  // answers false.
  HANDLE theirs = CreateFileW(win32::widen(other).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (theirs == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  // Equal volume serial numbers and equal 64-bit file indexes mean the same file.
  const bool same = GetFileInformationByHandle(win32::handleOf(fd_), &a) &&
                    GetFileInformationByHandle(theirs, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(theirs);
  return same;
}

long InputFile::read(char* buf, size_t size, FsError* err) {
  DWORD n = 0;
  // ReadFile counts in DWORD, so a request is capped at 1 << 30 bytes; fewer bytes may come back.
  DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
  if (!ReadFile(win32::handleOf(fd_), buf, chunk, &n, nullptr)) {
    *err = win32::describe("read", path_, GetLastError());
    return -1;
  }
  return static_cast<long>(n);
}

}  // namespace platform
