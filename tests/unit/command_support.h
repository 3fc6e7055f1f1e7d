#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/internal/command/command.h"

// Runs a command tree the way the program does and keeps what it printed.
struct CommandRun {
  int status = 0;
  std::string out;
  std::string err;
};

// "[a|b]": a list of words as one string, for comparing what handlers were given.
inline std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) {
    text += (text.empty() ? "" : "|") + word;
  }
  return "[" + text + "]";
}

inline CommandRun runCommand(command::Command& root, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = command::execute(root, args, out, err);
  return {status, out.str(), err.str()};
}
