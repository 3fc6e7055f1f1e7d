/*
 * Builds and parses Windows command-line text: quoteCommandLine joins arguments quoted by
 * quoteArgument with single spaces, and programExtensions keeps the splitList items that
 * runsDirectly accepts, in their order.
 */
#include "cli/internal/platform/commandline.h"

namespace platform {
namespace {

// Example: `say "hi"` becomes `"say \"hi\""`, and `C:\my dir\` becomes `"C:\my dir\\"`, its final
// backslash doubled before the closing quote; an empty argument becomes two quotes.
std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    return arg;
  }
  std::string quoted = "\"";
  // Counts backslashes until the next character shows whether they stand before a quote.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote: there they are doubled, and the
    // quote itself escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  // Before the closing quote, too.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace

std::string quoteCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) {
      line += ' ';
    }
    line += quoteArgument(arg);
  }
  return line;
}

// Drops every quote character, inner ones included, and skips empty items; e.g. `a;;"C:\x";` gives
// a and C:\x.
std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    size_t end = list.find(';');
    std::string item;
    for (char c : list.substr(0, end)) {
      if (c != '"') {
        item += c;
      }
    }
    if (!item.empty()) {
      items.push_back(item);
    }
    // Without another ';' the whole rest is consumed, which ends the loop.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return items;
}

bool runsDirectly(std::string_view extension) {
  std::string lower;
  for (char c : extension) {
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower == ".exe" || lower == ".com";
}

std::vector<std::string> programExtensions(std::string_view pathext) {
  std::vector<std::string> extensions;
  for (std::string& ext : splitList(pathext)) {
    if (runsDirectly(ext)) {
      extensions.push_back(std::move(ext));
    }
  }
  return extensions;
}

}  // namespace platform
