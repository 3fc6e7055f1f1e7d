/*
 * Builds the text that `help` and error reports print: an optional description, the usage lines, a
 * table of visible children and a table of flags that always includes the help flag. Both tables
 * go through alignedRows, which pads the left column to its widest entry and trims each row's
 * trailing blanks. helpText puts the long help, or else the short help, above usageText.
 * flagValueName and flagDescription are shared with the manual page so both show flags the same
 * way.
 */
#include <algorithm>

#include <fmt/format.h>

#include "cli/internal/command/internal.h"

namespace command {

namespace {

std::string trimRight(std::string text) {
  // On an empty or all-blank string find_last_not_of gives npos, npos + 1 wraps to 0, and the
  // whole string is erased.
  text.erase(text.find_last_not_of(" \t\n") + 1);
  return text;
}

// Left column entries padded to the widest, then the gap and the description.
std::string alignedRows(const std::vector<std::pair<std::string, std::string>>& rows,
                        std::string_view gap) {
  size_t width = 0;
  for (const auto& row : rows) {
    width = std::max(width, row.first.size());
  }
  std::string text;
  for (const auto& [left, right] : rows) {
    // Trimming drops the padding and the gap when the right column is empty, so a child with no
    // short help does not end its row in spaces.
    text += trimRight(fmt::format("{:<{}}{}{}", left, width, gap, right)) + "\n";
  }
  return text;
}

std::string flagLabel(const Flag& flag) {
  // Flags without a shorthand start with six spaces so their "--name" lines up under the "--name"
  // of "  -v, --verbose".
  std::string label = flag.shorthand ? fmt::format("  -{}, --{}", flag.shorthand, flag.name)
                                     : "      --" + flag.name;
  const std::string value = detail::flagValueName(flag);
  return value.empty() ? label : label + " " + value;
}

std::string flagsSection(const Command& cmd) {
  const Flag help = detail::helpFlag(cmd);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Flag* flag : detail::sortedFlags(cmd, help)) {
    rows.emplace_back(flagLabel(*flag), detail::flagDescription(*flag));
  }
  return "\nFlags:\n" + alignedRows(rows, "   ");
}

std::string commandsSection(const std::vector<const Command*>& children) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Command* child : children) {
    rows.emplace_back("  " + child->name(), child->shortHelp);
  }
  return "\nAvailable Commands:\n" + alignedRows(rows, "  ");
}

std::string useLine(const Command& cmd) {
  // A child's line starts with its parent's command path, e.g. parent path "app remote" and use
  // "add <name>" give "app remote add <name> [flags]".
  const std::string line = cmd.parent() ? cmd.parent()->commandPath() + " " + cmd.use : cmd.use;
  return line + " [flags]";
}

}  // namespace

namespace detail {

std::string flagValueName(const Flag& flag) {
  if (flag.kind == FlagKind::String) {
    return "string";
  }
  if (flag.kind == FlagKind::StringList) {
    return "strings";
  }
  return "";
}

std::string flagDescription(const Flag& flag) {
  // Only string flags show a default, and only a non-empty one: usage "output file" with default
  // "a.txt" gives `output file (default "a.txt")`.
  if (flag.kind == FlagKind::String && !flag.defaultValue.empty()) {
    return fmt::format("{} (default {})", flag.usage, quote(flag.defaultValue));
  }
  return flag.usage;
}

}  // namespace detail

std::string Command::usageText() const {
  const auto children = detail::visibleChildren(*this);
  std::string text = "Usage:\n";
  // The command's own use line appears when it has a handler, or when it has no children to list;
  // a group without a handler shows only the "[command]" line.
  if (run || children.empty()) {
    text += "  " + useLine(*this) + "\n";
  }
  if (!children.empty()) {
    text += "  " + commandPath() + " [command]\n" + commandsSection(children);
  }
  text += flagsSection(*this);
  if (!children.empty()) {
    text += fmt::format("\nUse \"{} [command] --help\" for more information about a command.\n",
                        commandPath());
  }
  return text;
}

std::string Command::helpText() const {
  // The long help wins over the short help; when both are empty (or blank) the help is the usage
  // text alone.
  const std::string about = trimRight(longHelp.empty() ? shortHelp : longHelp);
  return about.empty() ? usageText() : about + "\n\n" + usageText();
}

}  // namespace command
