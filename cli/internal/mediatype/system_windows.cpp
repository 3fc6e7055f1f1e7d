#include <windows.h>

#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/mediatype/system.h"
#include "cli/internal/platform/win32.h"

// The content type the registry records for an extension: one value read for the one
// extension asked about (a machine registers thousands of keys under the root).
namespace mediatype {

std::optional<std::string> systemType(const std::string& extension) {
  // A name's extension is one key, never a path of keys.
  if (extension.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  wchar_t value[256];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CLASSES_ROOT, platform::win32::widen(extension).c_str(), L"Content Type",
                   RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring_view text(value, size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') {
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  return platform::win32::narrow(text);
}

}  // namespace mediatype
