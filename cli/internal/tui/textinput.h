#pragma once

#include <string>
#include <string_view>

#include "cli/internal/tui/key.h"

namespace tui {

// A one-line text input: a prompt, the text with a cursor, or a placeholder while empty.
// Keys are handled only while it has the focus:
//   a printable key or a paste    inserts at the cursor (line breaks become spaces), as much
//                                 as the character limit allows
//   "backspace" / "delete"        removes the character before / under the cursor
//   "left", "right"               move by one character (grapheme cluster)
//   "home" or "ctrl+a", "end" or "ctrl+e"
//                                 move to the start / end
//   "ctrl+u" / "ctrl+k"           remove everything before / from the cursor
// Every other key is ignored.
class TextInput {
 public:
  static constexpr int kDefaultCharLimit = 200;

  void Update(const KeyMsg& key);
  // One line, no line break: the prompt, then the text with the cursor in reverse video
  // (focused), or the placeholder in colour 240 while the text is empty.
  std::string View() const;

  const std::string& value() const { return value_; }
  // Replaces the text (line breaks become spaces, cut to the limit); the cursor goes to the
  // end.
  void setValue(std::string_view value);
  // The cursor's position in characters from the start.
  int cursor() const;

  void focus() { focused_ = true; }
  void blur() { focused_ = false; }
  bool focused() const { return focused_; }

  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  const std::string& placeholder() const { return placeholder_; }
  void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  // At most this many characters (code points), not bytes.
  void setCharLimit(int limit) { charLimit_ = limit; }

 private:
  void insert(std::string_view text);
  void deleteBackward();
  void deleteForward();
  void moveLeft();
  void moveRight();
  void moveHome() { cursor_ = 0; }
  void moveEnd() { cursor_ = value_.size(); }
  void deleteToStart();
  void deleteToEnd() { value_.erase(cursor_); }

  std::string prompt_ = "> ";
  std::string placeholder_;
  std::string value_;
  size_t cursor_ = 0;  // byte offset, on a cluster boundary
  int charLimit_ = kDefaultCharLimit;
  bool focused_ = false;
};

}  // namespace tui
