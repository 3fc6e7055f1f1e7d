/*
 * A multi-line editor that keeps its text as logical lines and its cursor as a line index plus a
 * byte offset on a cluster boundary. Screen rows are never stored: rows() rebuilds them with
 * wrapCells whenever drawing, vertical movement or scrolling needs them, and cursorRow finds the
 * cursor among them. Update, setValue, setWidth and setHeight each end with keepCursorVisible,
 * which moves top_ so that View can slice height_ rows starting there.
 */
#include "cli/internal/tui/textarea.h"

#include <algorithm>
#include <utility>

#include "cli/internal/text/graphemes.h"
#include "cli/internal/tui/text.h"
#include "cli/internal/ui/styles.h"

namespace tui {

namespace {

// Cells taken by the gutter, the bar and a space; contentWidth subtracts them.
constexpr int kGutterWidth = 2;
constexpr int kGutterColour = 240;

std::string gutter() {
  return ui::Style().foreground(kGutterColour).render("│") + " ";
}

}  // namespace

void TextArea::Update(const KeyMsg& key) {
  if (!focused_) {
    return;
  }
  static constexpr std::pair<std::string_view, void (TextArea::*)()> kActions[] = {
      {"enter", &TextArea::newLine},        {"backspace", &TextArea::deleteBackward},
      {"delete", &TextArea::deleteForward}, {"left", &TextArea::moveLeft},
      {"right", &TextArea::moveRight},      {"up", &TextArea::moveUp},
      {"down", &TextArea::moveDown},        {"home", &TextArea::moveHome},
      {"ctrl+a", &TextArea::moveHome},      {"end", &TextArea::moveEnd},
      {"ctrl+e", &TextArea::moveEnd},       {"ctrl+u", &TextArea::deleteToStart},
      {"ctrl+k", &TextArea::deleteToEnd},
  };
  // Typed or pasted text is tried first and keeps its line breaks; only a key that types nothing
  // is looked up in the table.
  if (std::string typed = typedText(key); !typed.empty()) {
    insert(cleanTyped(typed, true));
  } else {
    dispatchKey(*this, key, kActions);
  }
  keepCursorVisible();
}

std::string TextArea::View() const {
  std::vector<Row> all = rows();
  size_t cursor = cursorRow(all);
  bool empty = lines_.size() == 1 && lines_[0].empty();
  std::vector<std::string> shown;
  // Always yields height_ lines; rows past the text are blank but still get the gutter and padding
  // to the full width.
  for (size_t index = top_; index < top_ + static_cast<size_t>(height_); ++index) {
    std::string content;
    if (empty && !placeholder_.empty()) {
      content =
          index == 0 ? placeholderView(ui::truncate(placeholder_, contentWidth()), focused_) : "";
    } else if (index < all.size()) {
      std::string_view line = lines_[all[index].line];
      std::string_view text = line.substr(all[index].begin, all[index].end - all[index].begin);
      // The cursor's offset is made relative to the row, since withCursor sees only the row's
      // text.
      content = focused_ && index == cursor ? withCursor(text, col_ - all[index].begin)
                                            : std::string(text);
    }
    shown.push_back(gutter() + content + fill(content, contentWidth()));
  }
  return joinLines(shown);
}

std::string TextArea::value() const {
  return joinLines(lines_);
}

void TextArea::setValue(std::string_view value) {
  std::string clean = cleanTyped(value, true);
  // Cleaning comes before the cut, so the limit counts the text as it is stored, each line break
  // as one character.
  lines_ = splitLines(firstChars(clean, charLimit_));
  line_ = lines_.size() - 1;
  col_ = lines_[line_].size();
  keepCursorVisible();
}

int TextArea::cursorColumn() const {
  return charCount(std::string_view(lines_[line_]).substr(0, col_));
}

void TextArea::setWidth(int width) {
  width_ = std::max(4, width);
  keepCursorVisible();
}

void TextArea::setHeight(int height) {
  height_ = std::max(1, height);
  keepCursorVisible();
}

int TextArea::contentWidth() const {
  return width_ - kGutterWidth;
}

// Rows hold one cell less than the content width, so that the cursor after a row's last
// character still fits on the row.
std::vector<TextArea::Row> TextArea::rows() const {
  std::vector<Row> all;
  for (size_t line = 0; line < lines_.size(); ++line) {
    size_t begin = 0;
    for (const std::string& piece : wrapCells(lines_[line], contentWidth() - 1)) {
      all.push_back({line, begin, begin + piece.size()});
      begin += piece.size();
    }
  }
  return all;
}

size_t TextArea::cursorRow(const std::vector<Row>& rows) const {
  size_t found = 0;
  for (size_t index = 0; index < rows.size(); ++index) {
    // Keeps the last matching row, so an offset equal to the next row's start belongs to that row:
    // with rows [0,37) and [37,50) of one line, col_ 37 is on the second.
    if (rows[index].line == line_ && rows[index].begin <= col_) {
      found = index;
    }
  }
  return found;
}

bool TextArea::endsLine(const std::vector<Row>& rows, size_t index) const {
  return index + 1 == rows.size() || rows[index + 1].line != rows[index].line;
}

// Puts the cursor on row `target` at the last character boundary within `cells` cells of the
// row's start. The end of a row that continues on the next row belongs to that next row, so
// the cursor stops before the row's last character there.
void TextArea::moveToRow(const std::vector<Row>& rows, size_t target, int cells) {
  const Row& row = rows[target];
  const std::string& line = lines_[row.line];
  size_t pos = row.begin;
  int used = 0;
  for (std::string_view cluster :
       text::graphemes(std::string_view(line).substr(row.begin, row.end - row.begin))) {
    // A cluster that would pass cells is not taken, so a wide character straddling the column
    // leaves the cursor before it: with cells 3 and a row of "ab" then a two-cell character, the
    // cursor stops after "b".
    used += ui::displayWidth(cluster);
    if (used > cells) {
      break;
    }
    pos += cluster.size();
  }
  if (pos == row.end && !endsLine(rows, target)) {
    pos = previousBoundary(line, row.end);
  }
  line_ = row.line;
  col_ = pos;
}

void TextArea::keepCursorVisible() {
  std::vector<Row> all = rows();
  size_t cursor = cursorRow(all);
  auto height = static_cast<size_t>(height_);
  if (cursor < top_) {
    top_ = cursor;
  } else if (cursor >= top_ + height) {
    // Scrolls only as far as needed: with height 6 and the cursor on row 8, top_ becomes 3,
    // showing rows 3 to 8.
    top_ = cursor + 1 - height;
  }
  // Keeps blank rows from showing below the text after it shrinks: with 4 rows and height 6, top_
  // returns to 0.
  top_ = std::min(top_, all.size() > height ? all.size() - height : 0);
}

void TextArea::insert(std::string_view text) {
  // Room is counted over the whole text, line breaks included, and the new text is cut to it
  // before splitting, so a paste may stop part way.
  int room = charLimit_ - charCount(value());
  if (room <= 0) {
    return;
  }
  std::vector<std::string> parts = splitLines(firstChars(text, room));
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      // Each break becomes a real split at the cursor; newLine's own limit check passes because
      // the cut already counted that break.
      newLine();
    }
    col_ = insertAt(lines_[line_], col_, parts[i]);
  }
}

void TextArea::newLine() {
  // The break is itself a character, so none is added once the limit is reached.
  if (charCount(value()) >= charLimit_) {
    return;
  }
  std::string rest = lines_[line_].substr(col_);
  lines_[line_].erase(col_);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(line_) + 1, std::move(rest));
  ++line_;
  col_ = 0;
}

void TextArea::deleteBackward() {
  if (col_ > 0) {
    size_t start = previousBoundary(lines_[line_], col_);
    lines_[line_].erase(start, col_ - start);
    col_ = start;
  } else if (line_ > 0) {
    // The join point is taken before the lines are merged, so the cursor lands where the two lines
    // meet.
    col_ = lines_[line_ - 1].size();
    lines_[line_ - 1] += lines_[line_];
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line_));
    --line_;
  }
}

void TextArea::deleteForward() {
  std::string& line = lines_[line_];
  if (col_ < line.size()) {
    line.erase(col_, nextBoundary(line, col_) - col_);
  } else if (line_ + 1 < lines_.size()) {
    line += lines_[line_ + 1];
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line_) + 1);
  }
}

void TextArea::moveLeft() {
  if (col_ > 0) {
    col_ = previousBoundary(lines_[line_], col_);
  } else if (line_ > 0) {
    --line_;
    col_ = lines_[line_].size();
  }
}

void TextArea::moveRight() {
  if (col_ < lines_[line_].size()) {
    col_ = nextBoundary(lines_[line_], col_);
  } else if (line_ + 1 < lines_.size()) {
    ++line_;
    col_ = 0;
  }
}

void TextArea::moveUp() {
  std::vector<Row> all = rows();
  size_t row = cursorRow(all);
  if (row > 0) {
    // The column is measured in cells on the current row before moveToRow changes line_, because
    // cellsBeforeCursor reads the cursor's own line.
    moveToRow(all, row - 1, cellsBeforeCursor(all[row]));
  }
}

void TextArea::moveDown() {
  std::vector<Row> all = rows();
  size_t row = cursorRow(all);
  if (row + 1 < all.size()) {
    moveToRow(all, row + 1, cellsBeforeCursor(all[row]));
  }
}

int TextArea::cellsBeforeCursor(const Row& row) const {
  return ui::displayWidth(std::string_view(lines_[line_]).substr(row.begin, col_ - row.begin));
}

void TextArea::deleteToStart() {
  lines_[line_].erase(0, col_);
  col_ = 0;
}

}  // namespace tui
