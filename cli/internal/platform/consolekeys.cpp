#include "cli/internal/platform/consolekeys.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace platform {
namespace {

// Virtual-key codes of the keys that type nothing themselves.
enum : uint16_t {
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kEscape = 0x1B,
  kMenu = 0x12,  // Alt
  kSpace = 0x20,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kF1 = 0x70,
  kF12 = 0x7B,
};

// xterm's modifier parameter: 1 plus shift 1, alt 2, ctrl 4.
int modifierParameter(const ConsoleKey& key) {
  return 1 + (key.shift ? 1 : 0) + (key.alt ? 2 : 0) + (key.ctrl ? 4 : 0);
}

// Cursor keys end in a letter ("ESC [ A", modified "ESC [ 1 ; m A").
std::string cursorKey(const ConsoleKey& key, char final) {
  int modifiers = modifierParameter(key);
  return modifiers == 1 ? fmt::format("\x1b[{}", final)
                        : fmt::format("\x1b[1;{}{}", modifiers, final);
}

// Editing keys are numbered ("ESC [ 3 ~", modified "ESC [ 3 ; m ~").
std::string numberedKey(const ConsoleKey& key, int number) {
  int modifiers = modifierParameter(key);
  return modifiers == 1 ? fmt::format("\x1b[{}~", number)
                        : fmt::format("\x1b[{};{}~", number, modifiers);
}

std::string functionKey(const ConsoleKey& key) {
  static constexpr int kNumbers[] = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
  int index = key.virtualKey - kF1;
  if (index < 4) {
    return fmt::format("\x1bO{}", static_cast<char>('P' + index));
  }
  return numberedKey(key, kNumbers[index]);
}

// The bytes of a key that types nothing itself; empty when it has none.
std::string namedKeyBytes(const ConsoleKey& key) {
  switch (key.virtualKey) {
    case kUp:
      return cursorKey(key, 'A');
    case kDown:
      return cursorKey(key, 'B');
    case kRight:
      return cursorKey(key, 'C');
    case kLeft:
      return cursorKey(key, 'D');
    case kHome:
      return cursorKey(key, 'H');
    case kEnd:
      return cursorKey(key, 'F');
    case kInsert:
      return numberedKey(key, 2);
    case kDelete:
      return numberedKey(key, 3);
    case kPrior:
      return numberedKey(key, 5);
    case kNext:
      return numberedKey(key, 6);
    case kEscape:
      return "\x1b";
    case kReturn:
      return key.alt ? "\x1b\r" : "\r";
    case kBack:
      return key.alt ? "\x1b\x7f" : "\x7f";
    case kTab:
      return key.shift ? "\x1b[Z" : "\t";
    default:
      break;
  }
  if (key.virtualKey >= kF1 && key.virtualKey <= kF12) {
    return functionKey(key);
  }
  if (key.ctrl && key.virtualKey == kSpace) {
    return std::string(1, '\0');
  }
  return "";
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The bytes of a key that types a character; `pendingHigh` joins surrogate pairs.
std::string typedBytes(const ConsoleKey& key, char16_t* pendingHigh) {
  char16_t c = key.character;
  if (isHighSurrogate(c)) {
    *pendingHigh = c;
    return "";
  }
  std::string out;
  // Alt with Ctrl is AltGr, which types characters of its own.
  if (key.alt && !key.ctrl) {
    out += '\x1b';
  }
  if (isLowSurrogate(c)) {
    if (*pendingHigh == 0) {
      return "";
    }
    appendUtf8(out,
               0x10000 + ((static_cast<char32_t>(*pendingHigh) - 0xD800) << 10) + (c - 0xDC00));
  } else {
    appendUtf8(out, c);
  }
  *pendingHigh = 0;
  return out;
}

// The key a record types: itself when pressed; on release only the character Alt carries.
std::optional<ConsoleKey> typingKey(const ConsoleKey& record) {
  if (!record.released) {
    return record;
  }
  if (record.virtualKey == kMenu && record.character != 0) {
    return ConsoleKey{.character = record.character};
  }
  return std::nullopt;
}

}  // namespace

std::string consoleKeyBytes(const std::vector<ConsoleKey>& records, char16_t* pendingHigh) {
  std::string out;
  for (const ConsoleKey& record : records) {
    const std::optional<ConsoleKey> typed = typingKey(record);
    if (!typed) {
      continue;
    }
    const ConsoleKey& key = *typed;
    std::string bytes = namedKeyBytes(key);
    if (bytes.empty() && key.character != 0) {
      bytes = typedBytes(key, pendingHigh);
    }
    for (int i = 0; i < std::max(key.repeat, 1); ++i) {
      out += bytes;
    }
  }
  return out;
}

}  // namespace platform
