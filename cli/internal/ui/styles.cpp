#include "cli/internal/ui/styles.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "cli/internal/platform/terminal.h"
#include "cli/internal/text/sanitize.h"

namespace ui {

Style& Style::Foreground(int colour) {
  fg_ = colour;
  return *this;
}

Style& Style::Background(int colour) {
  bg_ = colour;
  return *this;
}

Style& Style::Bold() {
  bold_ = true;
  return *this;
}

Style& Style::Faint() {
  faint_ = true;
  return *this;
}

Style& Style::Strikethrough() {
  strike_ = true;
  return *this;
}

Style& Style::Reverse() {
  reverse_ = true;
  return *this;
}

std::string Style::sgr() const {
  std::string params;
  auto add = [&params](std::string_view param) {
    if (!params.empty()) {
      params += ';';
    }
    params += param;
  };
  if (bold_)
    add("1");
  if (faint_)
    add("2");
  if (reverse_)
    add("7");
  if (strike_)
    add("9");
  if (fg_ >= 0)
    add(fmt::format("38;5;{}", fg_));
  if (bg_ >= 0)
    add(fmt::format("48;5;{}", bg_));
  return params;
}

std::string Style::Render(std::string_view text) const {
  std::string params = sgr();
  if (params.empty() || !colorEnabled()) {
    return std::string(text);
  }
  return fmt::format("\x1b[{}m{}\x1b[0m", params, text);
}

const Style ErrorStyle = Style().Foreground(9);
const Style SuccessStyle = Style().Foreground(10);
const Style WarnStyle = Style().Foreground(11);
const Style InfoStyle = Style().Foreground(14);
const Style DimStyle = Style().Faint();
const Style BoldStyle = Style().Bold();
const Style HighlightStyle = Style().Background(236);

namespace {

// -1 while nobody has fixed the decision.
std::atomic<int> colorOverride{-1};

bool detectColor() {
  return decideColor(terminalShowsStyles(platform::isTerminal(fileno(stdout)), std::getenv("TERM")),
                     std::getenv("NO_COLOR"), std::getenv("CLICOLOR"),
                     std::getenv("CLICOLOR_FORCE"));
}

bool isZero(const char* value) {
  return std::string_view(value) == "0";
}

void writeAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

bool colorEnabled() {
  int fixed = colorOverride.load();
  if (fixed >= 0) {
    return fixed == 1;
  }
  static const bool decided = detectColor();
  return decided;
}

void setColorEnabled(bool on) {
  colorOverride.store(on ? 1 : 0);
}

bool terminalShowsStyles(bool isTerminal, const char* term) {
  return isTerminal && (term == nullptr || std::string_view(term) != "dumb");
}

// An empty variable counts as unset, as with NO_COLOR.
bool decideColor(bool stdoutIsTerminal, const char* noColor, const char* clicolor,
                 const char* clicolorForce) {
  if (noColor != nullptr && *noColor != '\0') {
    return false;
  }
  if (clicolorForce != nullptr && *clicolorForce != '\0' && !isZero(clicolorForce)) {
    return true;
  }
  if (clicolor != nullptr && isZero(clicolor)) {
    return false;
  }
  return stdoutIsTerminal;
}

void Error(std::string_view message) {
  // The message is often the service's own words.
  writeAll(stderr,
           fmt::format("{} {}\n", ErrorStyle.Render("Error:"), text::sanitizeLine(message)));
}

void Success(std::string_view message) {
  writeAll(stdout, SuccessStyle.Render(text::sanitizeLine(message)) + "\n");
}

std::string StatusIcon(std::string_view status) {
  if (status == "pending")
    return "○";
  if (status == "in_progress")
    return WarnStyle.Render("◐");
  if (status == "on_hold")
    return InfoStyle.Render("⏸");
  if (status == "done")
    return SuccessStyle.Render("✓");
  return "?";
}

}  // namespace ui
