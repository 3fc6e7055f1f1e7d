/*
 * Checks console text handling. completeUtf8Length finds where output can be cut without splitting
 * a UTF-8 sequence, and typedText turns a typed console line into text or reports the end of
 * input.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/internal/platform/consoletext.h"

namespace {

TEST(ConsoleText, AnIncompleteSequenceAtTheEndWaitsForTheNextWrite) {
  struct Case {
    std::string bytes;
    // Trailing bytes that a later write could still complete are held back. "a\xe6\x97" is a
    // three-byte lead with one continuation, so only 1 byte goes out. Stray continuations, 0xFF
    // and 0xC0 count as complete.
    size_t complete;
  } cases[] = {
      {"", 0},
      {"plain", 5},
      {"caf\xc3\xa9", 5},
      {"caf\xc3", 3},
      {"\xe6\x97\xa5", 3},
      {"a\xe6\x97", 1},
      {"a\xe6", 1},
      {"\xf0\x9f\x98\x80", 4},
      {"x\xf0\x9f\x98", 1},
      {"x\xf0\x9f", 1},
      {"x\xf0", 1},
      // Nothing can complete these: they go out (as replacement characters).
      {"x\x80\x80\x80", 4},
      {"x\xff", 2},
      {"x\xc0", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::completeUtf8Length(c.bytes), c.complete) << testing::PrintToString(c.bytes);
  }
}

TEST(ConsoleText, TypedLinesEndInALineFeedAndCtrlZEndsTheInput) {
  // Only a closing CRLF becomes LF, and a lone CR inside the line is kept. Ctrl+Z ends the input
  // only at the start of the line.
  EXPECT_EQ(platform::typedText("Müller\r\n"), "Müller\n");
  EXPECT_EQ(platform::typedText("a\rb\r\n"), "a\rb\n");
  EXPECT_EQ(platform::typedText("no end"), "no end");
  EXPECT_EQ(platform::typedText("\x1a\r\n"), std::nullopt);
  EXPECT_EQ(platform::typedText("a\x1a\r\n"), "a\x1a\n");
}

}  // namespace
