/*
 * Renders text styles as ANSI SGR escapes and decides whether to emit them. Unless the choice is
 * fixed, that decision is made once per process. Style's setters return the style itself, so each
 * predefined style is built in one chained expression. sgr joins the set attributes and colours,
 * and render wraps text only when sgr is non-empty and colorEnabled holds. colorEnabled checks an
 * override from setColorEnabled first, then a detection computed on first need from standard
 * output and the environment. The message helpers sanitize text before styling and write through
 * the standard streams.
 */
#include "cli/internal/ui/styles.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/text/sanitize.h"

namespace ui {

Style& Style::foreground(int colour) {
  fg_ = colour;
  return *this;
}

Style& Style::background(int colour) {
  bg_ = colour;
  return *this;
}

Style& Style::bold() {
  bold_ = true;
  return *this;
}

Style& Style::faint() {
  faint_ = true;
  return *this;
}

Style& Style::strikethrough() {
  strike_ = true;
  return *this;
}

Style& Style::reverse() {
  reverse_ = true;
  return *this;
}

std::string Style::sgr() const {
  std::string params;
  // Parameters are joined with ';', so bold with colour 9 gives "1;38;5;9".
  auto add = [&params](std::string_view param) {
    if (!params.empty()) {
      params += ';';
    }
    params += param;
  };
  if (bold_) {
    add("1");
  }
  if (faint_) {
    add("2");
  }
  if (reverse_) {
    add("7");
  }
  if (strike_) {
    add("9");
  }
  // A negative colour means unset; 38;5;n and 48;5;n select from the 256-colour palette.
  if (fg_ >= 0) {
    add(fmt::format("38;5;{}", fg_));
  }
  if (bg_ >= 0) {
    add(fmt::format("48;5;{}", bg_));
  }
  return params;
}

std::string Style::render(std::string_view text) const {
  std::string params = sgr();
  // A plain style, or colour turned off, gives the text without escapes, so no stray reset is
  // written.
  if (params.empty() || !colorEnabled()) {
    return std::string(text);
  }
  // The reset after the text ends every attribute, not only the ones this style set.
  return fmt::format("\x1b[{}m{}\x1b[0m", params, text);
}

const Style ErrorStyle = Style().foreground(9);
const Style SuccessStyle = Style().foreground(10);
const Style WarnStyle = Style().foreground(11);
const Style InfoStyle = Style().foreground(14);
const Style DimStyle = Style().faint();
const Style BoldStyle = Style().bold();
const Style HighlightStyle = Style().background(236);

namespace {

// -1 while nobody has fixed the decision.
std::atomic<int> colorOverride{-1};

bool detectColor() {
  return decideColor(
      terminalShowsStyles(platform::interpretsSequences(fileno(stdout)), std::getenv("TERM")),
      std::getenv("NO_COLOR"), std::getenv("CLICOLOR"), std::getenv("CLICOLOR_FORCE"));
}

bool isZero(const char* value) {
  return std::string_view(value) == "0";
}

// Through the standard streams, which are the ones that write to a Windows console.
void writeAll(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

bool colorEnabled() {
  // An override from setColorEnabled wins over detection, even after detection has run.
  int fixed = colorOverride.load();
  if (fixed >= 0) {
    return fixed == 1;
  }
  // The static local runs detection only on the first call that finds no override; later changes
  // to the environment are not seen.
  static const bool decided = detectColor();
  return decided;
}

void setColorEnabled(bool on) {
  colorOverride.store(on ? 1 : 0);
}

bool terminalShowsStyles(bool isTerminal, const char* term) {
  // A null TERM still counts as able to show styles; only "dumb" is refused.
  return isTerminal && (term == nullptr || std::string_view(term) != "dumb");
}

// An empty variable counts as unset, as with NO_COLOR.
bool decideColor(bool stdoutIsTerminal, const char* noColor, const char* clicolor,
                 const char* clicolorForce) {
  // A non-empty NO_COLOR wins over every other variable.
  if (noColor != nullptr && *noColor != '\0') {
    return false;
  }
  // A force value of "0" does not force; any other non-empty value turns colour on even when
  // output is not a terminal.
  if (clicolorForce != nullptr && *clicolorForce != '\0' && !isZero(clicolorForce)) {
    return true;
  }
  // CLICOLOR=0 turns colour off, while an empty CLICOLOR falls through to the terminal check.
  if (clicolor != nullptr && isZero(clicolor)) {
    return false;
  }
  return stdoutIsTerminal;
}

std::string errorLine(std::string_view message) {
  // The message is often the service's own words.
  return fmt::format("{} {}\n", ErrorStyle.render("Error:"), text::sanitizeLine(message));
}

std::string successLine(std::string_view message) {
  return SuccessStyle.render(text::sanitizeLine(message)) + "\n";
}

void Error(std::string_view message) {
  writeAll(std::cerr, errorLine(message));
}

void Success(std::string_view message) {
  writeAll(std::cout, successLine(message));
}

// "pending" stays unstyled, and any status not listed here gets "?".
std::string StatusIcon(std::string_view status) {
  if (status == "pending") {
    return "○";
  }
  if (status == "in_progress") {
    return WarnStyle.render("◐");
  }
  if (status == "on_hold") {
    return InfoStyle.render("⏸");
  }
  if (status == "done") {
    return SuccessStyle.render("✓");
  }
  return "?";
}

}  // namespace ui
