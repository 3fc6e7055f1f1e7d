#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/internal/platform/consolekeys.h"
#include "cli/internal/tui/key.h"

namespace {

using platform::ConsoleKey;

// The keys the terminal decoder reports for what the console delivered.
std::vector<std::string> decoded(const std::vector<ConsoleKey>& keys) {
  char16_t pending = 0;
  std::string bytes = platform::consoleKeyBytes(keys, &pending);
  std::vector<std::string> names;
  for (const tui::KeyMsg& key : tui::decodeKeys(bytes, tui::kEscapeDelay).keys) {
    names.push_back(key.key);
  }
  return names;
}

TEST(ConsoleKeys, BecomeTheKeysATerminalWouldHaveSent) {
  struct Case {
    ConsoleKey key;
    std::string name;
  };
  const Case cases[] = {
      {{.virtualKey = 0x26}, "up"},
      {{.virtualKey = 0x28}, "down"},
      {{.virtualKey = 0x25}, "left"},
      {{.virtualKey = 0x27}, "right"},
      {{.virtualKey = 0x24}, "home"},
      {{.virtualKey = 0x23}, "end"},
      {{.virtualKey = 0x21}, "pgup"},
      {{.virtualKey = 0x22}, "pgdown"},
      {{.virtualKey = 0x2E}, "delete"},
      {{.virtualKey = 0x1B}, "esc"},
      {{.virtualKey = 0x0D, .character = u'\r'}, "enter"},
      {{.virtualKey = 0x08, .character = u'\b'}, "backspace"},
      {{.virtualKey = 0x09, .character = u'\t'}, "tab"},
      {{.virtualKey = 0x09, .character = u'\t', .shift = true}, "shift+tab"},
      {{.virtualKey = 0x70}, "f1"},
      {{.virtualKey = 0x7B}, "f12"},
      {{.virtualKey = 0x25, .ctrl = true}, "ctrl+left"},
      {{.virtualKey = 0x26, .shift = true}, "shift+up"},
      {{.virtualKey = 0x4A, .character = u'j'}, "j"},
      {{.virtualKey = 0x4A, .character = u'J', .shift = true}, "J"},
      {{.virtualKey = 0x43, .character = 0x03, .ctrl = true}, "ctrl+c"},
      {{.virtualKey = 0x4A, .character = u'j', .alt = true}, "alt+j"},
      {{.virtualKey = 0x20, .ctrl = true}, "ctrl+@"},
      {{.virtualKey = 0x45, .character = u'é'}, "é"},
      // AltGr is Ctrl and Alt together, and types a character of its own.
      {{.virtualKey = 0x51, .character = u'@', .ctrl = true, .alt = true}, "@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoded({c.key}), std::vector<std::string>{c.name}) << c.name;
  }
}

TEST(ConsoleKeys, RepeatsAndSurrogatePairs) {
  EXPECT_EQ(decoded({{.virtualKey = 0x4A, .character = u'j', .repeat = 3}}),
            (std::vector<std::string>{"j", "j", "j"}));
  // U+1F600 arrives as two events, and may be split across two reads.
  char16_t pending = 0;
  std::string first = platform::consoleKeyBytes({{.character = 0xD83D}}, &pending);
  std::string second = platform::consoleKeyBytes({{.character = 0xDE00}}, &pending);
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "\xF0\x9F\x98\x80");
  EXPECT_EQ(pending, 0);
  // Keys that type nothing and have no terminal sequence (Shift alone) give no bytes.
  EXPECT_EQ(platform::consoleKeyBytes({{.virtualKey = 0x10, .shift = true}}, &pending), "");
}

// Releases type nothing, but conhost delivers what the keyboard layout cannot type (a paste,
// Alt+numpad codes) on the release of Alt, each half of a surrogate pair on its own record.
TEST(ConsoleKeys, ReleasesTypeOnlyTheCharacterAltCarries) {
  constexpr uint16_t kAlt = 0x12;
  struct Case {
    std::vector<ConsoleKey> records;
    std::string bytes;
  };
  const Case cases[] = {
      {{{.virtualKey = 0x4A, .character = u'j', .released = true}}, ""},
      {{{.virtualKey = 0x26, .released = true}}, ""},
      {{{.virtualKey = kAlt, .released = true}}, ""},
      {{{.virtualKey = kAlt, .alt = true}}, ""},
      {{{.virtualKey = kAlt, .character = u'€', .released = true}}, "€"},
      // Still held when the release was recorded: the character is typed, not an Alt chord.
      {{{.virtualKey = kAlt, .character = u'—', .alt = true, .released = true}}, "—"},
      {{{.virtualKey = kAlt, .alt = true},
        {.virtualKey = 0x61, .alt = true},
        {.virtualKey = 0x61, .alt = true, .released = true},
        {.virtualKey = kAlt, .character = u'\x01', .released = true}},
       "\x01"},
      {{{.virtualKey = kAlt, .character = 0xD83D, .released = true},
        {.virtualKey = kAlt, .character = 0xDE00, .released = true}},
       "\xF0\x9F\x98\x80"},
      // A key typed as usual gives its character once, on the press.
      {{{.virtualKey = 0x45, .character = u'é'},
        {.virtualKey = 0x45, .character = u'é', .released = true}},
       "é"},
  };
  for (const Case& c : cases) {
    char16_t pending = 0;
    EXPECT_EQ(platform::consoleKeyBytes(c.records, &pending), c.bytes) << c.bytes;
  }
}

}  // namespace
