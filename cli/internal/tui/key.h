#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Key presses as the runtime reports them, and the decoder that turns terminal input bytes
// into them.
namespace tui {

// One key press, by name:
// - a printable key is its character as UTF-8 text ("j", "J", "/", "é", "日"); the space bar
//   is " ", not a name;
// - named keys: "up", "down", "left", "right", "home", "end", "pgup", "pgdown", "insert",
//   "delete", "enter", "tab", "shift+tab", "backspace", "esc", "f1" to "f12";
// - control keys: "ctrl+a" to "ctrl+z" (but ctrl+h, ctrl+i, ctrl+j and ctrl+m arrive as
//   "backspace", "tab", "enter" and "enter", being the same bytes), "ctrl+@", "ctrl+\",
//   "ctrl+]", "ctrl+^", "ctrl+_";
// - with Alt (the key after an ESC): "alt+" and the key's name ("alt+j", "alt+enter");
// - modified arrows and editing keys: "ctrl+", "alt+", "shift+" in that order, then the name
//   ("ctrl+left", "shift+up").
// A bracketed paste is one KeyMsg whose `key` is the pasted text and `paste` is true.
struct KeyMsg {
  std::string key;
  bool paste = false;

  bool operator==(const KeyMsg&) const = default;
};

// The text a key types into an editor: the character of a printable key, or the pasted
// text; empty for every named, control and Alt key.
std::string typedText(const KeyMsg& key);

// Calls the member function that `actions` pairs with the key's name, if any; returns
// whether one was called. Widgets keep their key bindings in such tables.
template <class Owner, size_t N>
bool dispatchKey(Owner& owner, const KeyMsg& key,
                 const std::pair<std::string_view, void (Owner::*)()> (&actions)[N]) {
  for (const auto& [name, action] : actions) {
    if (!key.paste && key.key == name) {
      (owner.*action)();
      return true;
    }
  }
  return false;
}

// How long a lone ESC (or the start of an escape sequence) waits for the rest before it is
// reported as the Escape key.
inline constexpr std::chrono::milliseconds kEscapeDelay{50};

struct DecodedKeys {
  std::vector<KeyMsg> keys;
  // Bytes used up; the rest is the start of a sequence still waiting for more input.
  size_t consumed = 0;
};

// Decodes terminal input. `sinceLastByte` is the time since the last byte of `bytes`
// arrived: below kEscapeDelay an unfinished sequence at the end stays unconsumed (it may be
// completed by the next read); from kEscapeDelay on it is reported as what it is alone
// (ESC → "esc", ESC and a character → "alt+" and the character, an unfinished paste → the
// paste so far) and everything is consumed. Unknown escape sequences and invalid UTF-8 are
// skipped.
DecodedKeys decodeKeys(std::string_view bytes, std::chrono::milliseconds sinceLastByte);

}  // namespace tui
