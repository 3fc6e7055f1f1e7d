/*
 * A one-line editor over a single string whose cursor is a byte offset kept on a cluster boundary;
 * cluster steps, cleaning and the limit go through the shared text helpers, so line breaks become
 * spaces and the limit counts code points.
 */
#include "cli/internal/tui/textinput.h"

#include <utility>

#include "cli/internal/tui/text.h"

namespace tui {

void TextInput::Update(const KeyMsg& key) {
  if (!focused_) {
    return;
  }
  // Typed text is handled first and ends the call; only keys that type nothing reach the table.
  if (std::string typed = typedText(key); !typed.empty()) {
    insert(cleanTyped(typed, false));
    return;
  }
  static constexpr std::pair<std::string_view, void (TextInput::*)()> kActions[] = {
      {"backspace", &TextInput::deleteBackward},
      {"delete", &TextInput::deleteForward},
      {"left", &TextInput::moveLeft},
      {"right", &TextInput::moveRight},
      {"home", &TextInput::moveHome},
      {"ctrl+a", &TextInput::moveHome},
      {"end", &TextInput::moveEnd},
      {"ctrl+e", &TextInput::moveEnd},
      {"ctrl+u", &TextInput::deleteToStart},
      {"ctrl+k", &TextInput::deleteToEnd},
  };
  dispatchKey(*this, key, kActions);
}

std::string TextInput::View() const {
  if (value_.empty() && !placeholder_.empty()) {
    return prompt_ + placeholderView(placeholder_, focused_);
  }
  return prompt_ + (focused_ ? withCursor(value_, cursor_) : value_);
}

void TextInput::setValue(std::string_view value) {
  std::string clean = cleanTyped(value, false);
  value_ = firstChars(clean, charLimit_);
  cursor_ = value_.size();
}

int TextInput::cursor() const {
  return charCount(std::string_view(value_).substr(0, cursor_));
}

void TextInput::insert(std::string_view text) {
  int room = charLimit_ - charCount(value_);
  if (room > 0) {
    // Only as many characters as the limit leaves are inserted; at the limit the text stays
    // unchanged.
    cursor_ = insertAt(value_, cursor_, firstChars(text, room));
  }
}

void TextInput::deleteBackward() {
  // At the start previousBoundary returns 0, so nothing is erased; likewise deleteForward erases
  // nothing at the end.
  size_t start = previousBoundary(value_, cursor_);
  value_.erase(start, cursor_ - start);
  cursor_ = start;
}

void TextInput::deleteForward() {
  value_.erase(cursor_, nextBoundary(value_, cursor_) - cursor_);
}

void TextInput::moveLeft() {
  cursor_ = previousBoundary(value_, cursor_);
}

void TextInput::moveRight() {
  cursor_ = nextBoundary(value_, cursor_);
}

void TextInput::deleteToStart() {
  value_.erase(0, cursor_);
  cursor_ = 0;
}

}  // namespace tui
