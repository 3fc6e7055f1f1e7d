/*
 * Checks byte counts shown in binary units with one decimal, and the last element of a path split
 * on either slash.
 */
#include <gtest/gtest.h>

#include "cli/internal/cmd/attach/transfer.h"

namespace {

// Counts below 1024, negatives included, stay whole bytes; 1048575 shows as 1024.0 KB because MB
// starts only at 1048576.
TEST(FormatBytes, UsesUnitsOf1024WithOneDecimal) {
  const struct {
    int64_t count;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {5368709120, "5.0 GB"},
      {-5, "-5 B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::attach::formatBytes(c.count), c.text) << c.count;
  }
}

TEST(LastPathElement, KeepsOnlyTheTextAfterTheLastSeparator) {
  const struct {
    const char* name;
    const char* element;
  } cases[] = {
      {"c.png", "c.png"},
      {"a/b/c.png", "c.png"},
      {"a\\b\\c.png", "c.png"},
      {"a/b\\c.png", "c.png"},
      {"../..", ".."},
      {"dir/", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::attach::lastPathElement(c.name), c.element) << c.name;
  }
}

}  // namespace
