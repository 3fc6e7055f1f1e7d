#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Helpers the Windows implementations share: text between UTF-8 and the UTF-16 of the wide
// API, the system's error texts, and the handle behind a C runtime descriptor.
namespace platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The arguments after the program's name in a command line, split as the system splits it.
std::vector<std::string> argumentsOf(const wchar_t* commandLine);

// Writes UTF-8 text to a console as UTF-16, whatever the console's code page is; false when
// the console refuses it.
bool writeConsole(HANDLE console, std::string_view utf8);

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD code);
// "op path: reason", the shape of a failed file operation, for an error code.
std::string describe(std::string_view op, std::string_view path, DWORD code);

// The handle behind a C runtime descriptor; INVALID_HANDLE_VALUE when there is none.
HANDLE handleOf(int fd);
// A C runtime descriptor taking over `handle` (closed on failure); -1 on failure.
int adoptHandle(HANDLE handle, int flags);

// Security attributes giving only the current user access (the owner-only modes of POSIX);
// inherited by what is created inside a directory made with them.
class OwnerOnly {
 public:
  OwnerOnly();
  ~OwnerOnly();
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;

  // nullptr when the descriptor could not be built: what is created with it must not be
  // created at all then, or it would get the default (inherited) security.
  SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }
  // Why it could not be built.
  DWORD error() const { return error_; }

 private:
  SECURITY_ATTRIBUTES attributes_{};
  SECURITY_DESCRIPTOR descriptor_{};
  void* acl_ = nullptr;
  void* user_ = nullptr;
  bool ready_ = false;
  DWORD error_ = ERROR_SUCCESS;
};

// Whether a POSIX mode gives nobody but the owner any access.
inline bool ownerOnly(unsigned mode) {
  return (mode & 077) == 0;
}

// Putting the console back as the process found it, from any thread: what a full-screen
// session changed (nothing when none runs), and the modes and output code page of the
// standard streams.
void endConsoleSession() noexcept;
void restoreStandardConsoles() noexcept;

}  // namespace platform::win32
