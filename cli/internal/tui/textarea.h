#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/tui/key.h"

namespace tui {

// A multi-line text editor of fixed size. Lines wider than the editor wrap onto further rows
// (at character boundaries, not words); the view scrolls to keep the cursor's row visible.
// Each row is drawn behind a gutter ("│" in colour 240 and a space) and padded to the full
// width. The cursor is a steady reverse-video cell (no blinking, so no timer is needed).
// Keys are handled only while it has the focus:
//   a printable key or a paste    inserts at the cursor (a paste keeps its line breaks), as
//                                 much as the character limit allows
//   "enter"                       starts a new line
//   "backspace" / "delete"        removes the character before / under the cursor, joining
//                                 lines at a line's start / end
//   "left", "right"               move by one character, across line ends
//   "up", "down"                  move one row, staying near the same column
//   "home" or "ctrl+a", "end" or "ctrl+e"
//                                 move to the start / end of the line
//   "ctrl+u" / "ctrl+k"           remove the line's text before / from the cursor
// Every other key is ignored.
class TextArea {
 public:
  static constexpr int kDefaultCharLimit = 5000;
  static constexpr int kDefaultHeight = 6;
  static constexpr int kDefaultWidth = 40;

  void Update(const KeyMsg& key);
  // Exactly height() lines joined by "\n" (no final line break), each width() cells wide.
  // While empty, the first row shows the placeholder in colour 240.
  std::string View() const;

  // The text, lines joined by "\n".
  std::string value() const;
  // Replaces the text (cut to the limit); the cursor goes to the end.
  void setValue(std::string_view value);
  // The cursor: line index, and column in characters from the line's start.
  int cursorLine() const { return static_cast<int>(line_); }
  int cursorColumn() const;

  void focus() { focused_ = true; }
  void blur() { focused_ = false; }
  bool focused() const { return focused_; }

  // The whole width in cells, gutter included (at least 4).
  void setWidth(int width);
  int width() const { return width_; }
  // Rows shown (at least 1).
  void setHeight(int height);
  int height() const { return height_; }
  // At most this many characters (code points), each line break counting as one.
  void setCharLimit(int limit) { charLimit_ = limit; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }

 private:
  // One row on screen: bytes [begin, end) of line `line`.
  struct Row {
    size_t line;
    size_t begin;
    size_t end;
  };

  int contentWidth() const;
  std::vector<Row> rows() const;
  size_t cursorRow(const std::vector<Row>& rows) const;
  bool endsLine(const std::vector<Row>& rows, size_t index) const;
  int cellsBeforeCursor(const Row& row) const;
  void moveToRow(const std::vector<Row>& rows, size_t target, int cells);
  void keepCursorVisible();

  void insert(std::string_view text);
  void newLine();
  void deleteBackward();
  void deleteForward();
  void moveLeft();
  void moveRight();
  void moveUp();
  void moveDown();
  void moveHome() { col_ = 0; }
  void moveEnd() { col_ = lines_[line_].size(); }
  void deleteToStart();
  void deleteToEnd() { lines_[line_].erase(col_); }

  std::vector<std::string> lines_{""};
  size_t line_ = 0;
  size_t col_ = 0;  // byte offset in lines_[line_], on a cluster boundary
  size_t top_ = 0;  // first row shown
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  int charLimit_ = kDefaultCharLimit;
  std::string placeholder_;
  bool focused_ = false;
};

}  // namespace tui
