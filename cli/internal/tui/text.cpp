/*
 * Helpers that treat UTF-8 text by code point, for limits, and by grapheme cluster, for cursor
 * steps. Cursor helpers take and return byte offsets and find boundaries by walking
 * text::graphemes from the start, so each call costs time in proportion to the text up to the
 * offset. wrapCells adds style and bidi handling to the same cluster walk. The view helpers draw
 * the cursor with raw reverse-video escapes.
 */
#include "cli/internal/tui/text.h"

#include "cli/internal/text/bidi.h"
#include "cli/internal/text/escapes.h"
#include "cli/internal/text/graphemes.h"
#include "cli/internal/ui/styles.h"

namespace tui {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

bool isReset(std::string_view escape) {
  return escape == kReset || escape == "\x1b[m";
}

}  // namespace

int charCount(std::string_view text) {
  int count = 0;
  for (size_t pos = 0; pos < text.size(); pos += text::codePointAt(text, pos).length) {
    ++count;
  }
  return count;
}

std::string_view firstChars(std::string_view text, int count) {
  size_t pos = 0;
  for (int taken = 0; taken < count && pos < text.size(); ++taken) {
    pos += text::codePointAt(text, pos).length;
  }
  return text.substr(0, pos);
}

size_t nextBoundary(std::string_view text, size_t pos) {
  size_t boundary = 0;
  for (std::string_view cluster : text::graphemes(text)) {
    boundary += cluster.size();
    // Returns the first boundary strictly after pos: in "a" followed by "e" plus a two-byte
    // combining mark (clusters of 1 and 3 bytes), pos 0 gives 1 and pos 1 or 2 gives 4; a pos at
    // or past the end falls through to text.size().
    if (boundary > pos) {
      return boundary;
    }
  }
  return text.size();
}

size_t previousBoundary(std::string_view text, size_t pos) {
  size_t boundary = 0;
  for (std::string_view cluster : text::graphemes(text)) {
    // Returns the start of the cluster that reaches pos: with the same clusters, pos 4 gives 1,
    // and pos 0 gives 0, as does an empty text.
    if (boundary + cluster.size() >= pos) {
      return boundary;
    }
    boundary += cluster.size();
  }
  return boundary;
}

size_t insertAt(std::string& line, size_t pos, std::string_view inserted) {
  line.insert(pos, inserted);
  size_t end = pos + inserted.size();
  size_t boundary = 0;
  // Clusters are taken again after the insert because the new text can merge with what follows:
  // inserting "x" between "e" and a combining mark forms one cluster of "x" and the mark, so the
  // result lies after the mark.
  for (std::string_view cluster : text::graphemes(line)) {
    if (boundary >= end) {
      break;
    }
    boundary += cluster.size();
  }
  return boundary;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      joined += '\n';
    }
    joined += lines[i];
  }
  return joined;
}

std::vector<std::string> wrapCells(std::string_view line, int width) {
  std::vector<std::string> pieces;
  std::string piece;
  std::string openStyle;
  int used = 0;
  // Cuts only when the piece already holds something, so a cluster wider than width starts a piece
  // of its own rather than leaving an empty piece before it.
  auto place = [&](std::string_view cluster) {
    int cells = ui::displayWidth(cluster);
    if (used > 0 && used + cells > width) {
      if (!openStyle.empty()) {
        piece += kReset;
      }
      pieces.push_back(text::closeBidi(piece));
      // The next piece begins by replaying every style escape seen since the last reset, so its
      // text keeps the styling it had before the cut.
      piece = openStyle;
      used = 0;
    }
    piece += cluster;
    used += cells;
  };
  size_t pos = 0;
  while (pos < line.size()) {
    if (size_t length = text::styleEscapeAt(line, pos); length > 0) {
      std::string_view escape = line.substr(pos, length);
      piece += escape;
      openStyle = isReset(escape) ? "" : openStyle + std::string(escape);
      pos += length;
      continue;
    }
    // Searching from pos + 1 lets an "\x1b[" that is not a style escape pass as text; searching
    // from pos would find it again at pos, take an empty chunk and never advance.
    size_t end = line.find("\x1b[", pos + 1);
    if (end == std::string_view::npos) {
      end = line.size();
    }
    for (std::string_view cluster : text::graphemes(line.substr(pos, end - pos))) {
      place(cluster);
    }
    pos = end;
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

std::string fill(std::string_view text, int width) {
  int missing = width - ui::displayWidth(text);
  return std::string(missing > 0 ? static_cast<size_t>(missing) : 0, ' ');
}

std::string cursorCell(std::string_view cluster) {
  std::string cell = "\x1b[7m";
  cell += cluster;
  // SGR 27 turns off only reverse video, so any colour or weight around the cursor stays in force
  // after it.
  cell += "\x1b[27m";
  return cell;
}

std::string withCursor(std::string_view text, size_t pos) {
  size_t next = nextBoundary(text, pos);
  std::string shown(text.substr(0, pos));
  shown += cursorCell(pos < text.size() ? text.substr(pos, next - pos) : " ");
  shown += text.substr(next);
  return shown;
}

std::string placeholderView(std::string_view placeholder, bool focused) {
  const ui::Style style = ui::Style().foreground(kPlaceholderColour);
  if (!focused || placeholder.empty()) {
    return style.render(placeholder);
  }
  size_t first = nextBoundary(placeholder, 0);
  std::string rest(placeholder.substr(first));
  return cursorCell(placeholder.substr(0, first)) + (rest.empty() ? "" : style.render(rest));
}

std::string cleanTyped(std::string_view text, bool multiline) {
  std::string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // A "\r\n" pair is one break: the '\n' is skipped so that it adds no second line or space.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
      clean += multiline ? '\n' : ' ';
    } else if (c == '\t') {
      clean += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
      clean += c;
    }
  }
  return clean;
}

}  // namespace tui
