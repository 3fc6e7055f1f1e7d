#include <windows.h>

#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/mediatype/system.h"
#include "cli/internal/platform/win32.h"

// The content types the registry records for extensions.
namespace mediatype {
namespace {

std::optional<std::string> contentType(HKEY classes, const wchar_t* extension) {
  wchar_t value[256];
  DWORD size = sizeof value;
  if (RegGetValueW(classes, extension, L"Content Type", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring_view text(value, size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') {
    text.remove_suffix(1);
  }
  return platform::win32::narrow(text);
}

}  // namespace

Table systemTable() {
  Table registered;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(std::size(name));
    LONG rc =
        RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      break;
    }
    if (name[0] != L'.') {
      continue;
    }
    if (auto type = contentType(HKEY_CLASSES_ROOT, name); type && !type->empty()) {
      std::string extension = platform::win32::narrow(std::wstring_view(name, length));
      for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      }
      registered.emplace(extension, *type);
    }
  }
  return registered;
}

}  // namespace mediatype
