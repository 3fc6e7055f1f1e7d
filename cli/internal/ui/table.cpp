/*
 * Draws a box table whose column widths come from the widest header or cell, shrunk to fit the
 * terminal. Every border and line is then built at those widths. RenderTable calls naturalWidths,
 * then fitToTerminal, then emits the top border, the header line, a separator, one line per row
 * and the bottom border. Each cell holds its column width plus one space on either side. That
 * matches hLine's width+2 fill and the count in tableWidth.
 */
#include <algorithm>

#include "cli/internal/ui/styles.h"

namespace ui {

namespace {

constexpr int kNarrowestShrunkColumn = 3;

// Headers are measured as they stand; cells with their escapes removed.
std::vector<int> naturalWidths(const std::vector<std::string>& headers,
                               const std::vector<std::vector<std::string>>& rows) {
  std::vector<int> widths;
  widths.reserve(headers.size());
  for (const auto& header : headers) {
    widths.push_back(rawWidth(header));
  }
  for (const auto& row : rows) {
    // Cells past the header count are ignored, so rows cannot add columns.
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
  }
  return widths;
}

int tableWidth(const std::vector<int>& widths) {
  // Each column adds its width, two padding spaces and one border, plus one for the leftmost
  // border: widths {5,10} give 5+10+3*2+1 = 22.
  int total = 3 * static_cast<int>(widths.size()) + 1;
  for (int width : widths) {
    total += width;
  }
  return total;
}

// The widest column (the leftmost among equals) gives way one cell at a time, never below 3.
void fitToTerminal(std::vector<int>& widths, int terminalWidth) {
  while (!widths.empty() && tableWidth(widths) > terminalWidth) {
    // max_element returns the first of equal maxima, hence the leftmost column.
    auto widest = std::max_element(widths.begin(), widths.end());
    // Once the widest column is 3 or less nothing more can shrink, and the table stays wider than
    // the terminal.
    if (*widest <= kNarrowestShrunkColumn) {
      return;
    }
    --*widest;
  }
}

std::string headerCell(std::string_view header, int width) {
  // Headers are ellipsized on their raw text, matching how they were measured.
  std::string text = rawWidth(header) > width ? ellipsize(header, width) : std::string(header);
  // Padding comes after ellipsizing, since ellipsize can return fewer cells than the width when a
  // wide cluster does not fit.
  text += std::string(std::max(0, width - rawWidth(text)), ' ');
  return " " + BoldStyle.render(text) + " ";
}

std::string bodyCell(std::string_view cell, int width, bool highlighted) {
  std::string fitted = displayWidth(cell) > width ? truncate(cell, width) : std::string(cell);
  return highlighted ? padCellHL(fitted, width) : padCell(fitted, width);
}

void appendBorder(std::string& out, const std::vector<int>& widths, std::string_view left,
                  std::string_view middle, std::string_view right) {
  out += hLine(widths, left, middle, right, "─");
  out += '\n';
}

// "│" before the first cell, between cells, and after the last.
template <class CellAt>
void appendLine(std::string& out, size_t columns, CellAt cellAt) {
  out += "│";
  for (size_t i = 0; i < columns; ++i) {
    if (i > 0) {
      out += "│";
    }
    out += cellAt(i);
  }
  out += "│\n";
}

}  // namespace

std::string RenderTable(const std::vector<std::string>& headers,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::set<int>& highlighted, int terminalWidth) {
  if (rows.empty()) {
    return "";
  }
  std::vector<int> widths = naturalWidths(headers, rows);
  fitToTerminal(widths, terminalWidth);

  std::string out;
  // The reserve allows three bytes per cell for the box characters, over the rows plus the header
  // line and three borders.
  out.reserve(static_cast<size_t>(tableWidth(widths)) * 3 * (rows.size() + 4));
  appendBorder(out, widths, "┌", "┬", "┐");
  // i stays below widths.size(), which equals headers.size(), so headers[i] exists.
  appendLine(out, widths.size(), [&](size_t i) { return headerCell(headers[i], widths[i]); });
  appendBorder(out, widths, "├", "┼", "┤");
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // highlighted counts body rows only, from 0 for the first row after the header.
    const bool lit = highlighted.count(static_cast<int>(r)) > 0;
    appendLine(out, widths.size(), [&](size_t i) {
      // Rows shorter than the header get blank cells.
      return bodyCell(i < row.size() ? std::string_view(row[i]) : "", widths[i], lit);
    });
  }
  appendBorder(out, widths, "└", "┴", "┘");
  return out;
}

}  // namespace ui
