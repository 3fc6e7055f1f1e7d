/*
 * Finds visible children whose names are close to a mistyped command word and builds the "unknown
 * command" message that lists them. Comparison is case-insensitive: a name qualifies if it starts
 * with the typed word or lies within kMaxDistance edits of it. Names are reported as the children
 * spell them, in visibleChildren's order, and the message always ends with the pointer to
 * "--help".
 */
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cli/internal/command/internal.h"

namespace command::detail {

namespace {

// Names close enough to a typo to be offered instead.
constexpr size_t kMaxDistance = 2;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Edits (insertions, deletions, substitutions) that turn one word into the other.
size_t editDistance(const std::string& a, const std::string& b) {
  // One row of the edit table: before step i, row[j] is the distance from a's first i - 1
  // characters to b's first j, and diagonal holds the previous row's value at j - 1. "lsit"
  // against "list" takes two substitutions, so 2, within the limit.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> suggestionsFor(const Command& cmd, const std::string& typed) {
  const std::string word = lower(typed);
  std::vector<std::string> names;
  for (const Command* child : visibleChildren(cmd)) {
    const std::string name = lower(child->name());
    // An empty typed word is a prefix of every name, so then every visible child is offered.
    if (name.starts_with(word) || editDistance(word, name) <= kMaxDistance) {
      names.push_back(child->name());
    }
  }
  return names;
}

std::string unknownCommandMessage(const Command& cmd, const std::string& typed) {
  std::string message =
      fmt::format("unknown command {} for {}", quote(typed), quote(cmd.commandPath()));
  if (auto names = suggestionsFor(cmd, typed); !names.empty()) {
    message += "\n\nDid you mean this?\n";
    for (const auto& name : names) {
      message += "\t" + name + "\n";
    }
  }
  return message + fmt::format("\nRun '{} --help' for usage.", cmd.commandPath());
}

}  // namespace command::detail
