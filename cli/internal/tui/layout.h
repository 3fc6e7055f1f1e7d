#pragma once

#include <string>
#include <string_view>
#include <vector>

// Layout of text blocks: a block is lines separated by "\n" (no final line break), measured
// in cells with ui::displayWidth, so styled text lines up by what it shows.
namespace tui {

// Width of the widest line of a block.
int blockWidth(std::string_view block);

// The text followed by spaces up to `width` cells; a wider text is returned as it is.
std::string padRight(std::string_view text, int width);
// Exactly `width` cells: shortened with ui::truncate when wider, padded when narrower.
std::string fitWidth(std::string_view text, int width);

struct BoxOptions {
  // Inner width in cells; 0 fits the box to the widest line.
  int width = 0;
  // ANSI 256 colour of the border; -1 leaves it unstyled.
  int borderColour = -1;
  // Inner height at least this many lines; blank lines are added below.
  int minHeight = 0;
  // Lines wider than `width` wrap onto further lines instead of being shortened.
  bool wrap = false;
};

// A block in a rounded border: "╭", "─", "╮" above, "│" on both sides of each line (which
// is padded to the inner width, with no space between border and content), "╰", "─", "╯"
// below.
std::string roundedBox(std::string_view content, const BoxOptions& options = {});

// Blocks side by side, aligned at the top: every line of a block is padded to that block's
// width, and a shorter block gets blank lines of its width below.
std::string joinHorizontal(const std::vector<std::string>& blocks);
// Blocks one below the other, every line padded to the widest line of them all.
std::string joinVertical(const std::vector<std::string>& blocks);

}  // namespace tui
