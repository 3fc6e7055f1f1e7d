/*
 * Checks LineSplitter, which takes input in arbitrary chunks and returns complete lines. finish()
 * flushes a last line that has no newline. A line longer than the limit is reported as too long
 * instead of being returned.
 */
#include <gtest/gtest.h>

#include "cli/internal/mcp/linesplitter.h"

namespace {

// Lines as text, a dropped one as "<too long>".
std::vector<std::string> texts(const std::vector<mcp::Line>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    out.push_back(line.tooLong ? "<too long>" : line.text);
  }
  return out;
}

// Chunks are fed in order and finish() is called last, with every line produced joined into one
// list.
std::vector<std::string> split(size_t max, const std::vector<std::string>& chunks) {
  mcp::LineSplitter splitter(max);
  std::vector<std::string> out;
  for (const auto& chunk : chunks) {
    auto lines = texts(splitter.feed(chunk));
    out.insert(out.end(), lines.begin(), lines.end());
  }
  auto last = texts(splitter.finish());
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

using Lines = std::vector<std::string>;

TEST(McpLineSplitter, CutsAtNewlinesAcrossChunks) {
  EXPECT_EQ(split(100, {"ab\ncd", "ef\n\ngh\n"}), (Lines{"ab", "cdef", "", "gh"}));
  EXPECT_EQ(split(100, {"a", "b", "\n"}), (Lines{"ab"}));
  EXPECT_EQ(split(100, {"last"}), (Lines{"last"}));
  EXPECT_EQ(split(100, {""}), (Lines{}));
}

TEST(McpLineSplitter, DropsLinesOverTheLimit) {
  EXPECT_EQ(split(4, {"abcd\nabcde\nok\n"}), (Lines{"abcd", "<too long>", "ok"}));
  // The limit counts bytes across chunks. "abc" then "de" already passes four, so the line is
  // dropped even though no single chunk is too long.
  EXPECT_EQ(split(4, {"abc", "de", "fgh", "\nok\n"}), (Lines{"<too long>", "ok"}));
  EXPECT_EQ(split(4, {"abc", "de"}), (Lines{"<too long>"}));
}

}  // namespace
