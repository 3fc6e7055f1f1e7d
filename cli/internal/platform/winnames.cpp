#include "cli/internal/platform/winnames.h"

namespace platform::winnames {

namespace {

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsUpper(std::string_view text, std::string_view upperCase) {
  if (text.size() != upperCase.size()) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != upperCase[i]) {
      return false;
    }
  }
  return true;
}

// COM and LPT take one digit, or one of the superscripts 1, 2 and 3 (in UTF-8).
bool isPortNumber(std::string_view text) {
  if (text.size() == 1) {
    return text[0] >= '0' && text[0] <= '9';
  }
  return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

// "\\?\X:\" (and NT's "\??\X:\"): a drive's own path, read without the system's rewriting.
bool isRawDrivePath(std::string_view rest) {
  return rest.size() >= 3 &&
         ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')) &&
         rest[1] == ':' && rest[2] == '\\';
}

}  // namespace

bool isDeviceName(std::string_view name) {
  // The system looks at the text before the first dot (or colon), without trailing spaces.
  std::string_view stem = name.substr(0, name.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equalsUpper(stem, device)) {
      return true;
    }
  }
  return stem.size() > 3 &&
         (equalsUpper(stem.substr(0, 3), "COM") || equalsUpper(stem.substr(0, 3), "LPT")) &&
         isPortNumber(stem.substr(3));
}

std::string plainFileName(std::string_view name) {
  std::string plain(name);
  for (char& c : plain) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) {
    plain.pop_back();
  }
  return isDeviceName(plain) ? std::string("_").append(plain) : plain;
}

bool leavesLocalFiles(std::string_view path) {
  for (std::string_view raw : {"\\\\?\\", "\\??\\"}) {
    if (path.starts_with(raw)) {
      return !isRawDrivePath(path.substr(raw.size()));
    }
  }
  // Two separators of either kind: a host's share, or "\\.\" and its like for a device.
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    return true;
  }
  const size_t cut = path.find_last_of("/\\:");
  return isDeviceName(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace platform::winnames
