#include <cstdio>
#include <optional>

#include <utf8proc.h>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/text/bidi.h"
#include "cli/internal/text/escapes.h"
#include "cli/internal/text/graphemes.h"
#include "cli/internal/ui/styles.h"

namespace ui {

namespace {

constexpr std::string_view kEllipsis = "…";
constexpr int kDefaultTermWidth = 80;

struct Escape {
  size_t pos;
  size_t length;
};

std::optional<Escape> findEscape(std::string_view text, size_t from) {
  for (size_t pos = text.find('\x1b', from); pos != std::string_view::npos;
       pos = text.find('\x1b', pos + 1)) {
    if (size_t length = text::styleEscapeAt(text, pos); length > 0) {
      return Escape{pos, length};
    }
  }
  return std::nullopt;
}

bool isRegionalIndicator(utf8proc_int32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// A cluster is as wide as its first code point of non-zero width. Emoji that the character
// tables call narrow still take two cells when shown as emoji: a flag (regional indicators)
// or a character followed by the emoji presentation selector U+FE0F.
class ClusterWidth {
 public:
  void add(utf8proc_int32_t cp) {
    if (width_ == 0) {
      width_ = utf8proc_charwidth(cp);
      if (width_ > 0 && isRegionalIndicator(cp)) {
        width_ = 2;
      }
    } else if (cp == 0xFE0F) {
      width_ = 2;
    }
  }
  int width() const { return width_; }

 private:
  int width_ = 0;
};

// Cells a grapheme cluster takes; a byte that is not UTF-8 takes one.
int clusterWidth(std::string_view cluster) {
  ClusterWidth width;
  for (size_t pos = 0; pos < cluster.size();) {
    const text::CodePoint cp = text::codePointAt(cluster, pos);
    if (cp.value < 0) {
      return 1;
    }
    width.add(cp.value);
    pos += cp.length;
  }
  return width.width();
}

// Calls visit(bytes, width) for each grapheme cluster in turn until visit returns false.
template <class Visit>
void forEachCluster(std::string_view text, Visit visit) {
  text::Graphemes clusters(text);
  for (auto cluster = clusters.next(); !cluster.empty(); cluster = clusters.next()) {
    if (!visit(cluster, clusterWidth(cluster))) {
      return;
    }
  }
}

std::string spaces(int count) {
  return std::string(count > 0 ? count : 0, ' ');
}

}  // namespace

std::string stripEscapes(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  size_t from = 0;
  for (auto escape = findEscape(text, 0); escape; escape = findEscape(text, from)) {
    plain += text.substr(from, escape->pos - from);
    from = escape->pos + escape->length;
  }
  plain += text.substr(from);
  return plain;
}

int rawWidth(std::string_view text) {
  int total = 0;
  forEachCluster(text, [&total](std::string_view, int width) {
    total += width;
    return true;
  });
  return total;
}

int displayWidth(std::string_view text) {
  return rawWidth(stripEscapes(text));
}

std::string ellipsize(std::string_view text, int width) {
  const int budget = width - rawWidth(kEllipsis);
  std::string kept;
  int used = 0;
  forEachCluster(text, [&](std::string_view cluster, int clusterWidth) {
    if (used + clusterWidth > budget) {
      return false;
    }
    used += clusterWidth;
    kept += cluster;
    return true;
  });
  // The cut may have dropped the end of a field that closed its bidirectional controls.
  return text::closeBidi(kept) + std::string(kEllipsis);
}

// Shortened text stays one cell short of the cell. A text styled as a whole keeps its opening
// sequence and its closing reset; styling that starts later is dropped.
std::string truncate(std::string_view text, int width) {
  if (width < 1) {
    return "";
  }
  if (displayWidth(text) <= width) {
    return std::string(text);
  }
  std::string shortened = ellipsize(stripEscapes(text), width - 1);
  auto first = findEscape(text, 0);
  if (!first || first->pos != 0) {
    return shortened;
  }
  Escape last = *first;
  for (auto next = findEscape(text, last.pos + last.length); next;
       next = findEscape(text, last.pos + last.length)) {
    last = *next;
  }
  std::string result(text.substr(0, first->length));
  result += shortened;
  if (last.pos != first->pos) {
    result += text.substr(last.pos, last.length);
  }
  return result;
}

int termWidth() {
  auto size = platform::terminalSize(fileno(stdout));
  if (!size || size->first < 1) {
    return kDefaultTermWidth;
  }
  return size->first;
}

std::string padCell(std::string_view text, int width) {
  std::string cell = " ";
  cell += text;
  cell += spaces(width - displayWidth(text));
  cell += ' ';
  return cell;
}

std::string padCellHL(std::string_view text, int width) {
  return HighlightStyle.render(padCell(text, width));
}

std::string hLine(const std::vector<int>& widths, std::string_view left, std::string_view middle,
                  std::string_view right, std::string_view fill) {
  std::string line(left);
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) {
      line += middle;
    }
    for (int n = 0; n < widths[i] + 2; ++n) {
      line += fill;
    }
  }
  line += right;
  return line;
}

}  // namespace ui
