/*
 * Wraps the Win32 calls the command line relies on: UTF-8 and UTF-16 conversion, console output,
 * readable system error messages, conversion between C runtime descriptors and handles, and a
 * security descriptor that grants access only to the current user. widen and narrow each call the
 * system converter twice, once to measure and once to fill, and writeConsole, errorText and
 * describe build on them. OwnerOnly does all its work in the constructor, and ready_ and error_
 * record the outcome. Its attributes_ point at its own descriptor_, and that descriptor uses the
 * ACL in acl_, which the destructor frees.
 */
#include "cli/internal/platform/win32.h"

#include <fcntl.h>
#include <io.h>

#include <fmt/format.h>

namespace platform::win32 {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  // The first call has no buffer and returns the number of UTF-16 units needed. If that measure
  // fails it gives 0, and the result is empty.
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

bool writeConsole(HANDLE console, std::string_view utf8) {
  const std::wstring wide = widen(utf8);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    // The text goes out in pieces of at most 8192 UTF-16 units. For example, 10000 units are
    // written as 8192 and then 1808.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 8192));
    // A surrogate pair is never split between two writes.
    if (chunk < rest.size() && IS_HIGH_SURROGATE(rest[chunk - 1])) {
      --chunk;
    }
    DWORD written = 0;
    // A write that accepts nothing counts as a failure, so the loop cannot spin forever on a
    // console that takes no input.
    if (!WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    // The loop advances by what the console accepted, which may be less than the piece offered.
    rest.remove_prefix(written);
  }
  return true;
}

std::string errorText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text itself, which is why a pointer to the
  // pointer is passed. The text is released with LocalFree once it has been converted.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    return fmt::format("error {}", code);
  }
  std::string message = narrow(std::wstring_view(text, length));
  LocalFree(text);
  // Trailing line breaks, spaces and dots are stripped, so that "Access is denied.\r\n" becomes
  // "Access is denied" and can sit inside a longer sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::string describe(std::string_view op, std::string_view path, DWORD code) {
  // For example, ("open", "C:\\x", 5) gives "open C:\x: Access is denied".
  return fmt::format("{} {}: {}", op, path, errorText(code));
}

HANDLE handleOf(int fd) {
  // _get_osfhandle returns INVALID_HANDLE_VALUE for a descriptor that is not open.
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int adoptHandle(HANDLE handle, int flags) {
  // Binary mode keeps the C runtime from translating line endings.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    // On failure the handle is closed here, so the caller does not own it afterwards in either
    // case.
    CloseHandle(handle);
  }
  return fd;
}

OwnerOnly::OwnerOnly() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    error_ = GetLastError();
    return;
  }
  DWORD size = 0;
  // This call only measures the buffer needed, so its expected failure is ignored.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user_ = LocalAlloc(LPTR, size);
  bool haveUser = user_ != nullptr && GetTokenInformation(token, TokenUser, user_, size, &size);
  error_ = haveUser ? ERROR_SUCCESS : GetLastError();
  CloseHandle(token);
  if (!haveUser) {
    return;
  }
  PSID sid = static_cast<TOKEN_USER*>(user_)->User.Sid;
  // The size covers the ACL header, one allow entry and the user's SID.
  DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  acl_ = LocalAlloc(LPTR, aclSize);
  // The chain stops at the first failing step. The single entry gives the user full access and is
  // inherited by both files and folders created inside.
  ready_ = acl_ != nullptr && InitializeAcl(static_cast<ACL*>(acl_), aclSize, ACL_REVISION) &&
           AddAccessAllowedAceEx(static_cast<ACL*>(acl_), ACL_REVISION,
                                 OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL, sid) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, static_cast<ACL*>(acl_), FALSE) &&
           // Protected: the parent's entries (other users, administrators) are not inherited.
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  if (!ready_) {
    // When allocation of the ACL failed there is no last error to read, so out-of-memory is
    // recorded instead.
    error_ = acl_ == nullptr ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnerOnly::~OwnerOnly() {
  // LocalFree accepts null, so this also holds after an early return from the constructor.
  LocalFree(acl_);
  LocalFree(user_);
}

}  // namespace platform::win32
