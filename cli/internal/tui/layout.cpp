/*
 * Lays out text blocks by their shown cell width. Lines are split, measured with ui::displayWidth,
 * padded or shortened, and joined again. roundedBox frames a block, while joinHorizontal and
 * joinVertical place blocks beside or below one another.
 */
#include "cli/internal/tui/layout.h"

#include <algorithm>

#include "cli/internal/tui/text.h"
#include "cli/internal/ui/styles.h"

namespace tui {

namespace {

std::string repeat(std::string_view unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += unit;
  }
  return out;
}

int widest(const std::vector<std::string>& lines) {
  int width = 0;
  for (const std::string& line : lines) {
    width = std::max(width, ui::displayWidth(line));
  }
  return width;
}

std::vector<std::string> boxLines(std::string_view content, const BoxOptions& options, int width) {
  std::vector<std::string> lines;
  for (const std::string& line : splitLines(content)) {
    if (options.wrap) {
      // Each wrapped piece is padded to `width`, so the right border stays in one column.
      for (std::string& piece : wrapCells(line, width)) {
        lines.push_back(padRight(piece, width));
      }
    } else {
      // Without wrapping, a long line is shortened and a short one padded, so each line is exactly
      // `width` cells.
      lines.push_back(fitWidth(line, width));
    }
  }
  // Blank lines of `width` spaces fill the box up to minHeight; a negative minHeight adds none.
  while (lines.size() < static_cast<size_t>(std::max(options.minHeight, 0))) {
    lines.push_back(std::string(static_cast<size_t>(width), ' '));
  }
  return lines;
}

}  // namespace

int blockWidth(std::string_view block) {
  return widest(splitLines(block));
}

std::string padRight(std::string_view text, int width) {
  return std::string(text) + fill(text, width);
}

std::string fitWidth(std::string_view text, int width) {
  if (ui::displayWidth(text) > width) {
    // The shortened text is padded as well, so the result is `width` cells even when truncate
    // leaves it narrower.
    return padRight(ui::truncate(text, width), width);
  }
  return padRight(text, width);
}

std::string roundedBox(std::string_view content, const BoxOptions& options) {
  // A width of 0 or below sizes the box to its widest content line.
  const int width = options.width > 0 ? options.width : blockWidth(content);
  ui::Style border;
  if (options.borderColour >= 0) {
    border.foreground(options.borderColour);
  }
  const std::string side = border.render("│");
  std::vector<std::string> lines{border.render("╭" + repeat("─", width) + "╮")};
  for (const std::string& line : boxLines(content, options, width)) {
    lines.push_back(side + line + side);
  }
  lines.push_back(border.render("╰" + repeat("─", width) + "╯"));
  return joinLines(lines);
}

std::string joinHorizontal(const std::vector<std::string>& blocks) {
  std::vector<std::vector<std::string>> split;
  size_t height = 0;
  for (const std::string& block : blocks) {
    split.push_back(splitLines(block));
    height = std::max(height, split.back().size());
  }
  std::vector<std::string> rows(height);
  for (const std::vector<std::string>& lines : split) {
    // Each block pads to its own width. Example: "ab" beside "x\nyz" gives the rows "abx " and "
    // yz".
    const int width = widest(lines);
    for (size_t row = 0; row < height; ++row) {
      // Rows past the end of a shorter block become blank lines of that block's width.
      rows[row] += padRight(row < lines.size() ? lines[row] : "", width);
    }
  }
  return joinLines(rows);
}

std::string joinVertical(const std::vector<std::string>& blocks) {
  std::vector<std::string> lines;
  for (const std::string& block : blocks) {
    for (std::string& line : splitLines(block)) {
      lines.push_back(std::move(line));
    }
  }
  const int width = widest(lines);
  for (std::string& line : lines) {
    line = padRight(line, width);
  }
  return joinLines(lines);
}

}  // namespace tui
