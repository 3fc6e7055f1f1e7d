/*
 * Windows file helpers that replace a file in one step, create directories, find the home folder
 * and read whole files. FileReplacement's constructor makes a sibling temporary file with
 * createTemp. Its write passes data to writeAll. Its commit flushes the file, closes it and moves
 * it over the target, so the target changes only when a completed, flushed file is moved onto it.
 * If commit is never reached, the destructor deletes the temporary file.
 * removeAbandonedReplacements deletes leftover temporaries that match the same name pattern, and
 * makeDirs creates missing ancestors first by recursion.
 */
#include "cli/internal/platform/fs.h"

#include <fcntl.h>
#include <io.h>

#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/win32.h"

// After windows.h, which it needs.
#include <shlobj.h>

namespace platform {
namespace {

using win32::describe;

// Eight hex digits from a per-thread generator seeded once, so threads need no lock; a draw of
// 0x1a2b prints as "00001a2b".
std::string randomSuffix() {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return fmt::format("{:08x}", gen());
}

// False both when the path does not exist and when it names something other than a directory.
bool isDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Opens a new file beside `path` that nobody else can have opened (CREATE_NEW), readable by
// the current user only when `mode` says so, from the start.
int createTemp(const std::string& path, unsigned mode, std::string* tmp, FsError* err) {
  // Built for every call, but its attributes are used only for owner-only modes; if they could not
  // be built, nothing is created.
  win32::OwnerOnly security;
  if (win32::ownerOnly(mode) && security.attributes() == nullptr) {
    *err = describe("open", path, security.error());
    return -1;
  }
  // At most 100 names are tried. Only a name clash (ERROR_FILE_EXISTS) leads to another try; any
  // other failure ends at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = fmt::format("{}.tmp-{}", path, randomSuffix());
    HANDLE file = CreateFileW(win32::widen(*tmp).c_str(), GENERIC_WRITE, 0,
                              win32::ownerOnly(mode) ? security.attributes() : nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // A negative descriptor is reported as too many open files, and the caller sees fd < 0.
      int fd = win32::adoptHandle(file, _O_WRONLY);
      if (fd < 0) {
        *err = describe("open", *tmp, ERROR_TOO_MANY_OPEN_FILES);
      }
      return fd;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      *err = describe("open", *tmp, GetLastError());
      return -1;
    }
  }
  *err = describe("open", *tmp, ERROR_FILE_EXISTS);
  return -1;
}

// WriteFile counts in DWORD, so each call asks for at most 1 << 30 bytes, and a partial write only
// advances the loop. A 2.5 GiB buffer written fully takes calls of 1, 1 and 0.5 GiB.
FsError writeAll(int fd, const char* data, size_t size, const std::string& path) {
  HANDLE file = win32::handleOf(fd);
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      return describe("write", path, GetLastError());
    }
    data += written;
    size -= written;
  }
  return std::nullopt;
}

}  // namespace

// A writer opens its temporary file without sharing, so a file still being written cannot be
// deleted; one whose writer died can.
void removeAbandonedReplacements(const std::string& path) {
  const std::filesystem::path target = pathFromUtf8(path);
  // Matches createTemp's naming: for "config.json" it catches "config.json.tmp-0a1b2c3d" but not
  // "config.json.bak".
  const std::wstring prefix = target.filename().wstring() + L".tmp-";
  std::error_code ec;
  // A bare file name has no parent path, so the current directory is scanned.
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : L".";
  // An error opening or advancing the listing ends the scan quietly.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().wstring().starts_with(prefix)) {
      // The result is ignored: a temporary file still open by its writer fails to delete and
      // stays.
      DeleteFileW(it->path().c_str());
    }
  }
}

// The variable first, as a user may point it elsewhere; the system's own record of the
// profile folder when it is missing.
std::optional<std::string> homeDir(std::string* why) {
  // An empty USERPROFILE counts as missing.
  if (std::optional<std::string> profile = environmentVariable("USERPROFILE");
      profile && !profile->empty()) {
    return profile;
  }
  wchar_t* folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::string> home;
  if (SUCCEEDED(found) && folder != nullptr && *folder != L'\0') {
    home = win32::narrow(folder);
  } else {
    *why = "%userprofile% is not defined";
  }
  // Runs on both branches, so the buffer the shell call returned is freed whether or not a usable
  // path came out of it.
  CoTaskMemFree(folder);
  return home;
}

// Recursive: an existing directory is success and an existing non-directory is ERROR_DIRECTORY.
// For "a\b\c" with nothing present, "a", then "a\b", then "a\b\c" are created, each with the same
// mode. Recursion stops where the parent is empty or equals the path itself.
FsError makeDirs(const std::string& path, unsigned mode) {
  const std::wstring wide = win32::widen(path);
  if (isDirectory(wide)) {
    return std::nullopt;
  }
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return describe("mkdir", path, ERROR_DIRECTORY);
  }
  const std::string parent = utf8FromPath(pathFromUtf8(path).parent_path());
  if (!parent.empty() && parent != path) {
    if (FsError err = makeDirs(parent, mode)) {
      return err;
    }
  }
  win32::OwnerOnly security;
  if (win32::ownerOnly(mode) && security.attributes() == nullptr) {
    return describe("mkdir", path, security.error());
  }
  // Another process may have created it meanwhile; that is as good as creating it.
  if (!CreateDirectoryW(wide.c_str(), win32::ownerOnly(mode) ? security.attributes() : nullptr) &&
      !isDirectory(wide)) {
    return describe("mkdir", path, GetLastError());
  }
  return std::nullopt;
}

// Opens the temporary file at once; on failure fd_ stays negative and openError_ holds the reason.
FileReplacement::FileReplacement(std::string path, unsigned mode) : path_(std::move(path)) {
  fd_ = createTemp(path_, mode, &tmp_, &openError_);
}

FileReplacement::~FileReplacement() {
  // commit sets fd_ to -1, so a committed file is left alone here.
  if (fd_ >= 0) {
    _close(fd_);
    DeleteFileW(win32::widen(tmp_).c_str());
  }
}

FsError FileReplacement::write(const char* data, size_t size) {
  if (fd_ < 0) {
    // Reached after a failed open or after commit; either way nothing is written.
    return openError_ ? openError_ : describe("write", tmp_, ERROR_INVALID_HANDLE);
  }
  return writeAll(fd_, data, size, tmp_);
}

// The temporary file was opened without sharing, so it is closed before MoveFileExW renames it. A
// failed flush skips the rename and leaves the target untouched, and any failure deletes the
// temporary file. A second call only returns an error.
FsError FileReplacement::commit() {
  if (fd_ < 0) {
    return openError_ ? openError_ : describe("close", tmp_, ERROR_INVALID_HANDLE);
  }
  FsError err;
  if (!FlushFileBuffers(win32::handleOf(fd_))) {
    err = describe("sync", tmp_, GetLastError());
  }
  _close(fd_);
  fd_ = -1;
  const std::wstring tmp = win32::widen(tmp_);
  if (!err && !MoveFileExW(tmp.c_str(), win32::widen(path_).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = describe("rename", tmp_, GetLastError());
  }
  if (err) {
    DeleteFileW(tmp.c_str());
  }
  return err;
}

// Missing files and read failures both give nullopt. The sharing flags let other processes write,
// rename or delete the file while it is read.
std::optional<std::string> readFile(const std::string& path) {
  HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::string content;
  char buf[16384];
  DWORD n = 0;
  bool ok = true;
  // Ends when ReadFile reports zero bytes (end of file) or fails; ok records which.
  while ((ok = ReadFile(file, buf, sizeof buf, &n, nullptr)) && n > 0) {
    content.append(buf, n);
  }
  CloseHandle(file);
  if (!ok) {
    return std::nullopt;
  }
  return content;
}

}  // namespace platform
