#include "cli/internal/platform/tempfile.h"

#include <fcntl.h>
#include <io.h>

#include <random>

#include <fmt/format.h>

#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/win32.h"

namespace platform {

namespace {

// The system's answer; empty when it has none, as for a folder longer than MAX_PATH on
// systems that refuse those.
std::wstring systemTempPath() {
  std::wstring dir(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
    if (length < dir.size()) {
      dir.resize(length);
      return dir;
    }
    dir.resize(length);
  }
}

}  // namespace

// Never empty: names joined to an empty folder would land in the drive's root. Without the
// system's answer, the variables it would have read, then the current folder.
std::string tempDir() {
  std::string dir = win32::narrow(systemTempPath());
  for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
    if (!dir.empty()) {
      break;
    }
    dir = environmentVariable(name).value_or("");
  }
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) {
    dir.pop_back();
  }
  return dir.empty() ? "." : dir;
}

TempFile::~TempFile() {
  if (fd_ >= 0) {
    _close(fd_);
  }
  if (created()) {
    DeleteFileW(win32::widen(path_).c_str());
  }
}

// A file moved elsewhere keeps its own access control list: one for the folder's use is
// created with what the folder passes on (no descriptor of our own), not as a private file.
FsError TempFile::create(const std::string& dir, const std::string& pattern, TempAccess access) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  const size_t star = pattern.rfind('*');
  const std::string prefix = star == std::string::npos ? pattern : pattern.substr(0, star);
  const std::string suffix = star == std::string::npos ? "" : pattern.substr(star + 1);
  win32::OwnerOnly ownerOnly;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (access == TempAccess::Owner) {
    security = ownerOnly.attributes();
    if (security == nullptr) {
      return win32::describe("open", dir + "\\" + pattern, ownerOnly.error());
    }
  }
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = fmt::format("{}\\{}{:012x}{}", dir, prefix, gen() & 0xffffffffffffULL, suffix);
    HANDLE file = CreateFileW(win32::widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, security,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      fd_ = win32::adoptHandle(file, _O_WRONLY);
      if (fd_ < 0) {
        DeleteFileW(win32::widen(name).c_str());
        return win32::describe("open", name, ERROR_TOO_MANY_OPEN_FILES);
      }
      path_ = name;
      return std::nullopt;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return win32::describe("open", name, GetLastError());
    }
  }
  return win32::describe("open", name, ERROR_FILE_EXISTS);
}

FsError TempFile::write(const char* data, size_t size) {
  HANDLE file = win32::handleOf(fd_);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(std::min<size_t>(size, 1 << 30)), &written,
                   nullptr)) {
      return win32::describe("write", path_, GetLastError());
    }
    data += written;
    size -= written;
  }
  return std::nullopt;
}

FsError TempFile::close() {
  if (fd_ < 0) {
    return std::nullopt;
  }
  FsError err;
  if (!FlushFileBuffers(win32::handleOf(fd_))) {
    err = win32::describe("sync", path_, GetLastError());
  }
  _close(fd_);
  fd_ = -1;
  return err;
}

// Windows keeps no permission bits: as with the C runtime's chmod, a mode without the owner's
// write bit makes the file read-only and one with it makes it writable.
FsError TempFile::setMode(unsigned mode) {
  const std::wstring path = win32::widen(path_);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    attributes = (mode & 0200) != 0 ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}
                                    : attributes | FILE_ATTRIBUTE_READONLY;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(path.c_str(), attributes)) {
    return win32::describe("chmod", path_, GetLastError());
  }
  return std::nullopt;
}

void TempFile::release() {
  path_.clear();
}

}  // namespace platform
