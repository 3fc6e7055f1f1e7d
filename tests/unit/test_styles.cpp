/*
 * Pins the terminal styling layer. It covers the SGR parameters each named style emits, how render
 * wraps text, plain output with colour off, and the colour decision from the terminal flag and
 * NO_COLOR, CLICOLOR and CLICOLOR_FORCE. It also covers dumb terminals, which stream Error and
 * Success write to, and the status icons. Colour is a single global switch, so every test sets it
 * before asserting.
 */
#include <gtest/gtest.h>

#include "cli/internal/ui/styles.h"

namespace {

// Pairs a style with the SGR parameter string it should emit.
struct NamedStyle {
  const ui::Style* style;
  std::string sgr;
};

const NamedStyle kNamedStyles[] = {
    {&ui::ErrorStyle, "38;5;9"},       {&ui::SuccessStyle, "38;5;10"}, {&ui::WarnStyle, "38;5;11"},
    {&ui::InfoStyle, "38;5;14"},       {&ui::DimStyle, "2"},           {&ui::BoldStyle, "1"},
    {&ui::HighlightStyle, "48;5;236"},
};

// render produces ESC "[" then the parameters, "m", the text, and the reset ESC "[0m".
TEST(Styles, NamedStylesWrapTextInTheirSequenceAndAReset) {
  ui::setColorEnabled(true);
  for (const auto& named : kNamedStyles) {
    EXPECT_EQ(named.style->sgr(), named.sgr);
    EXPECT_EQ(named.style->render("x"), "\x1b[" + named.sgr + "mx\x1b[0m");
  }
}

TEST(Styles, NothingIsStyledWhenColourIsOff) {
  ui::setColorEnabled(false);
  for (const auto& named : kNamedStyles) {
    EXPECT_EQ(named.style->render("x"), "x");
  }
}

// Parameters come out in a fixed order, not call order: bold or faint, then reverse, then
// strikethrough, then the foreground and background colours. A style with no attributes adds no
// escapes even with colour on.
TEST(Styles, AttributesCombineAndAPlainStyleLeavesTextAlone) {
  ui::setColorEnabled(true);
  EXPECT_EQ(ui::Style().foreground(9).bold().sgr(), "1;38;5;9");
  EXPECT_EQ(ui::Style().reverse().strikethrough().faint().background(4).foreground(0).sgr(),
            "2;7;9;38;5;0;48;5;4");
  EXPECT_EQ(ui::Style().render("plain"), "plain");
}

// A non-empty NO_COLOR turns colour off even over CLICOLOR_FORCE, and an empty one is ignored. A
// CLICOLOR_FORCE other than "0" or empty turns colour on even off a terminal. CLICOLOR "0" turns
// it off on a terminal, and CLICOLOR "1" does not turn it on elsewhere.
TEST(Styles, ColourDecision) {
  struct Case {
    bool terminal;
    const char* noColor;
    const char* clicolor;
    const char* clicolorForce;
    bool want;
  };
  const Case cases[] = {
      {true, nullptr, nullptr, nullptr, true}, {false, nullptr, nullptr, nullptr, false},
      {true, "1", nullptr, nullptr, false},    {true, "", nullptr, nullptr, true},
      {true, "1", nullptr, "1", false},        {true, nullptr, "0", nullptr, false},
      {true, nullptr, "1", nullptr, true},     {false, nullptr, "1", nullptr, false},
      {true, nullptr, "0", "0", false},        {true, nullptr, "0", "1", true},
      {false, nullptr, nullptr, "1", true},    {false, nullptr, nullptr, "0", false},
      {false, nullptr, nullptr, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::decideColor(c.terminal, c.noColor, c.clicolor, c.clicolorForce), c.want)
        << "terminal=" << c.terminal << " NO_COLOR=" << (c.noColor ? c.noColor : "(unset)")
        << " CLICOLOR=" << (c.clicolor ? c.clicolor : "(unset)")
        << " CLICOLOR_FORCE=" << (c.clicolorForce ? c.clicolorForce : "(unset)");
  }
}

// An unset or empty TERM still counts as able to show styles. "dumb", or not being a terminal,
// does not.
TEST(Styles, ADumbTerminalShowsNoStyles) {
  EXPECT_TRUE(ui::terminalShowsStyles(true, nullptr));
  EXPECT_TRUE(ui::terminalShowsStyles(true, "xterm-256color"));
  EXPECT_TRUE(ui::terminalShowsStyles(true, ""));
  EXPECT_FALSE(ui::terminalShowsStyles(true, "dumb"));
  EXPECT_FALSE(ui::terminalShowsStyles(false, "xterm-256color"));
}

// Error writes to stderr with only the "Error:" prefix coloured. Success writes to stdout with the
// whole text coloured. Both end the line, and each case captures both streams to prove the other
// one stays empty.
TEST(Styles, MessageLinesGoToTheirStreamsOnly) {
  struct Case {
    void (*write)(std::string_view);
    bool colour;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {ui::Error, true, "", "\x1b[38;5;9mError:\x1b[0m x\n"},
      {ui::Error, false, "", "Error: x\n"},
      {ui::Success, true, "\x1b[38;5;10mx\x1b[0m\n", ""},
      {ui::Success, false, "x\n", ""},
  };
  for (const auto& c : cases) {
    ui::setColorEnabled(c.colour);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.write("x");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(err, c.err);
  }
}

// Statuses match exactly and in lower case; any other value, empty or differently cased, gives an
// uncoloured "?". The pending icon is uncoloured even with colour on.
TEST(Styles, StatusIcons) {
  struct Case {
    std::string status;
    std::string coloured;
    std::string plain;
  };
  const Case cases[] = {
      {"pending", "○", "○"},
      {"in_progress", "\x1b[38;5;11m◐\x1b[0m", "◐"},
      {"on_hold", "\x1b[38;5;14m⏸\x1b[0m", "⏸"},
      {"done", "\x1b[38;5;10m✓\x1b[0m", "✓"},
      {"Done", "?", "?"},
      {"", "?", "?"},
      {"archived", "?", "?"},
  };
  for (const auto& c : cases) {
    ui::setColorEnabled(true);
    EXPECT_EQ(ui::StatusIcon(c.status), c.coloured) << c.status;
    ui::setColorEnabled(false);
    EXPECT_EQ(ui::StatusIcon(c.status), c.plain) << c.status;
  }
}

}  // namespace
