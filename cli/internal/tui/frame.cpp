/*
 * Turns a view into screen rows and writes the escape bytes that rewrite only the rows that
 * differ, with a missing row counting as an empty line.
 */
#include "cli/internal/tui/frame.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/internal/tui/text.h"

namespace tui {

namespace {

const std::string kNoLine;

const std::string& lineAt(const Frame& frame, size_t row) {
  return row < frame.size() ? frame[row] : kNoLine;
}

void rewriteLine(std::string& out, size_t row, const std::string& content) {
  // Moves the cursor to column 1 of the 1-based row and erases that whole line.
  fmt::format_to(std::back_inserter(out), "\x1b[{};1H\x1b[2K", row + 1);
  out += content;
  if (content.find('\x1b') != std::string::npos) {
    out += "\x1b[0m";
  }
}

}  // namespace

Frame screenLines(std::string_view view, int height) {
  if (view.ends_with('\n')) {
    view.remove_suffix(1);
  }
  Frame lines = splitLines(view);
  if (height > 0 && lines.size() > static_cast<size_t>(height)) {
    lines.resize(static_cast<size_t>(height));
  }
  return lines;
}

std::string diffFrame(const Frame& previous, const Frame& next) {
  std::string out;
  size_t rows = std::max(previous.size(), next.size());
  for (size_t row = 0; row < rows; ++row) {
    if (lineAt(previous, row) != lineAt(next, row)) {
      rewriteLine(out, row, lineAt(next, row));
    }
  }
  return out;
}

std::string fullFrame(const Frame& next) {
  // Diffing against an empty frame skips empty lines, because they already match the cleared
  // screen.
  return "\x1b[2J" + diffFrame({}, next);
}

}  // namespace tui
