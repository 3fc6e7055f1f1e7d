#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Terminal output shared by every command: styles, message lines, status glyphs, display
// width and box tables.
namespace ui {

// A text style: ANSI 256 colours and attributes. Rendering wraps the text in an SGR sequence
// and a reset, only when colour output is on for this process.
class Style {
 public:
  Style& foreground(int colour);
  Style& background(int colour);
  Style& bold();
  Style& faint();
  Style& strikethrough();
  Style& reverse();
  std::string render(std::string_view text) const;
  // The SGR parameters, e.g. "1;38;5;9"; empty for a plain style.
  std::string sgr() const;

 private:
  int fg_ = -1;
  int bg_ = -1;
  bool bold_ = false;
  bool faint_ = false;
  bool strike_ = false;
  bool reverse_ = false;
};

extern const Style ErrorStyle;      // colour 9
extern const Style SuccessStyle;    // colour 10
extern const Style WarnStyle;       // colour 11
extern const Style InfoStyle;       // colour 14
extern const Style DimStyle;        // faint
extern const Style BoldStyle;       // bold
extern const Style HighlightStyle;  // background 236

// Whether styles render escapes. Decided once per process from standard output and the
// NO_COLOR / CLICOLOR / CLICOLOR_FORCE conventions; applies to standard error too.
bool colorEnabled();
// Fixes the decision (tests, and callers that know better).
void setColorEnabled(bool on);
// Whether standard output can show styles: a terminal, and not one that declares itself dumb
// (TERM=dumb). The first fact the decision rule below takes.
bool terminalShowsStyles(bool isTerminal, const char* term);
// The decision rule itself, for given facts.
bool decideColor(bool stdoutIsTerminal, const char* noColor, const char* clicolor,
                 const char* clicolorForce);

// "Error:" in ErrorStyle, a space, the message (control characters made visible, line breaks
// included: text::sanitizeLine), a line break.
std::string errorLine(std::string_view message);
// The message (made visible as errorLine's is) in SuccessStyle and a line break.
std::string successLine(std::string_view message);
// errorLine on standard error.
void Error(std::string_view message);
// successLine on standard output.
void Success(std::string_view message);
// Flushes standard output at the end of a command and gives the process's exit status. When
// anything written to it failed (a full disk, a closed pipe, a hung-up terminal), a command
// that succeeded fails after all: one error line and status 1.
int finishOutput(int status);
// The glyph for a task status ("○", "◐", "⏸", "✓", "?"), styled.
std::string StatusIcon(std::string_view status);

// Removes every styling escape sequence (ESC [ digits/semicolons letter).
std::string stripEscapes(std::string_view text);
// Width in terminal cells over grapheme clusters, escapes removed.
int displayWidth(std::string_view text);
// Width in terminal cells of the text as it stands, escapes measured like other characters.
int rawWidth(std::string_view text);
// The longest run of whole grapheme clusters from the start that, with "…" appended, is at
// most the given width; then "…".
std::string ellipsize(std::string_view text, int width);
// Fits a possibly styled text into a cell of the given width ("…" when shortened).
std::string truncate(std::string_view text, int width);
// Width of the terminal on standard output; 80 when unknown.
int termWidth();
std::string padCell(std::string_view text, int width);
std::string padCellHL(std::string_view text, int width);
std::string hLine(const std::vector<int>& widths, std::string_view left, std::string_view middle,
                  std::string_view right, std::string_view fill);
// A box-drawn table fitted to a terminal of the given width; "" when there are no rows.
std::string RenderTable(const std::vector<std::string>& headers,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::set<int>& highlighted, int terminalWidth);

}  // namespace ui
