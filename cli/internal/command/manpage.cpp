/*
 * Writes a section 1 roff manual page from the command tree: a title line, NAME and SYNOPSIS from
 * the root, DESCRIPTION from the given paragraphs, COMMANDS with one subsection per visible
 * command, then the extra sections in order. Every piece of text taken from commands or from
 * ManPageInfo passes through roff before it is placed between the page's own requests and font
 * escapes. Flag rows reuse the help layer's helpFlag, sortedFlags, flagValueName and
 * flagDescription, so the page lists the same flags and defaults as `help`.
 */
#include "cli/internal/command/manpage.h"

#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "cli/internal/command/internal.h"

namespace command {

namespace {

// Text as roff prints it: backslashes escaped, and a line that would read as a request
// (a leading "." or "'") kept as text.
std::string roff(std::string_view text) {
  std::string out;
  // True at the very start and just after each newline; only there can a "." or "'" begin a
  // request, and "\&" in front keeps it as text.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) {
      out += "\\&";
    }
    if (c == '\\') {
      // In roff "\e" prints a backslash, so a backslash in help text is not read as the start of
      // an escape.
      out += "\\e";
    } else if (c == '-') {
      // Hyphens become "\-" so option names such as "--name" are set as minus signs.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes above 0x7f from reaching toupper as negative values, which it does not
    // accept.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Lines kept as written: help texts lay out examples by indentation.
std::string verbatim(std::string_view text) {
  // ".nf" turns filling off and ".fi" back on, so the text keeps its line breaks and indentation.
  return ".nf\n" + roff(text) + "\n.fi\n";
}

std::string flagsOf(const Command& cmd) {
  const Flag help = detail::helpFlag(cmd);
  std::string text = ".PP\nFlags:\n";
  for (const Flag* flag : detail::sortedFlags(cmd, help)) {
    // Only the flag's name goes through roff; the "\-\-" and the bold/roman font escapes around it
    // are the page's own markup.
    std::string label = "\\fB\\-\\-" + roff(flag->name) + "\\fR";
    if (flag->shorthand) {
      // The shorthand goes in front of the long name, e.g. "-o, --output".
      label = fmt::format("\\fB\\-{}\\fR, {}", roff(std::string(1, flag->shorthand)), label);
    }
    if (const std::string value = detail::flagValueName(*flag); !value.empty()) {
      label += " \\fI" + value + "\\fR";
    }
    text += ".TP\n" + label + "\n" + roff(detail::flagDescription(*flag)) + "\n";
  }
  return text;
}

std::string commandEntry(const Command& cmd) {
  const std::string path = cmd.parent() ? cmd.parent()->commandPath() + " " + cmd.use : cmd.use;
  std::string text = ".SS \"" + roff(path) + "\"\n" + roff(cmd.shortHelp) + "\n";
  // A long help that only repeats the short help is left out.
  if (!cmd.longHelp.empty() && cmd.longHelp != cmd.shortHelp) {
    text += ".PP\n" + verbatim(cmd.longHelp);
  }
  return text + flagsOf(cmd);
}

// Depth first, each command before its children, children in the order help lists them.
void addEntries(const Command& cmd, std::string& text) {
  text += commandEntry(cmd);
  for (const Command* child : detail::visibleChildren(cmd)) {
    addEntries(*child, text);
  }
}

std::string paragraphs(std::string_view text) {
  std::string out;
  size_t start = 0;
  // The `<=` lets a last line without a trailing newline be read: find returns npos, min clamps it
  // to the size, and start then passes the size and ends the loop. Blank lines (end == start) add
  // nothing, so "a\n\nb" gives two paragraphs.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) {
      out += ".PP\n" + roff(text.substr(start, end - start)) + "\n";
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string manPage(const Command& root, const ManPageInfo& info) {
  const std::string name = root.name();
  // The title line's fields are the upper-cased name, section 1, an empty date, the "name version"
  // footer and the manual's title.
  std::string text = fmt::format(".TH \"{}\" 1 \"\" \"{} {}\" \"User Commands\"\n", upper(name),
                                 roff(name), roff(info.version));
  text += ".SH NAME\n" + roff(name) + " \\- " + roff(root.shortHelp) + "\n";
  text += ".SH SYNOPSIS\n\\fB" + roff(name) + "\\fR [\\fIcommand\\fR] [\\fIflags\\fR]\n";
  text += ".SH DESCRIPTION\n" + paragraphs(info.description);
  text += ".SH COMMANDS\n";
  addEntries(root, text);
  for (const ManSection& section : info.extra) {
    // Section titles are printed upper-cased, as NAME and the other fixed headings are.
    text += ".SH " + roff(upper(section.title)) + "\n" + verbatim(section.text);
  }
  return text;
}

}  // namespace command
