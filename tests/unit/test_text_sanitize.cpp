#include <gtest/gtest.h>

#include <string>

#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace {

struct Case {
  std::string in;
  std::string line;   // sanitizeLine
  std::string lines;  // sanitizeLines
};

TEST(TextSanitize, ControlCharactersBecomeVisibleStandIns) {
  const Case cases[] = {
      {"Buy milk", "Buy milk", "Buy milk"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8d\x95", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8d\x95",
       "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8d\x95"},
      // OSC 52: writing the clipboard.
      {"\x1b]52;c;aGk=\x07", "\xe2\x90\x9b]52;c;aGk=\xe2\x90\x87",
       "\xe2\x90\x9b]52;c;aGk=\xe2\x90\x87"},
      // CSI: colours, clearing the line.
      {"\x1b[2K\x1b[31mred", "\xe2\x90\x9b[2K\xe2\x90\x9b[31mred",
       "\xe2\x90\x9b[2K\xe2\x90\x9b[31mred"},
      // A carriage return would let the text overwrite what came before it on the line.
      {"ok\rfake",
       "ok\xe2\x90\x8d"
       "fake",
       "ok\xe2\x90\x8d"
       "fake"},
      {"a\nb\tc",
       "a\xe2\x90\x8a"
       "b\xe2\x90\x89"
       "c",
       "a\nb\xe2\x90\x89"
       "c"},
      {std::string("\0\x7f", 2), "\xe2\x90\x80\xe2\x90\xa1", "\xe2\x90\x80\xe2\x90\xa1"},
      // C1 as UTF-8 (U+009B is CSI) and as a lone byte.
      {"\xc2\x9b"
       "31m\xc2\x85",
       "\xef\xbf\xbd"
       "31m\xef\xbf\xbd",
       "\xef\xbf\xbd"
       "31m\xef\xbf\xbd"},
      {"\x9b"
       "31m",
       "\xef\xbf\xbd"
       "31m",
       "\xef\xbf\xbd"
       "31m"},
      {"\xc2\xa0\xc2", "\xc2\xa0\xef\xbf\xbd", "\xc2\xa0\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::sanitizeLine(c.in), c.line) << c.in;
    EXPECT_EQ(text::sanitizeLines(c.in), c.lines) << c.in;
  }
}

TEST(TextSanitize, EveryStandInIsOneCell) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) {
    all += static_cast<char>(c);
  }
  all += "\x7f\xc2\x9b\x9b";
  const std::string shown = text::sanitizeLine(all);
  EXPECT_EQ(ui::displayWidth(shown), 0x20 + 3);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
}

}  // namespace
