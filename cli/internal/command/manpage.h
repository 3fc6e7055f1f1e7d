#pragma once

#include <string>
#include <vector>

#include "cli/internal/command/command.h"

// A manual page (roff, section 1) written from the command tree itself: every visible command
// with its usage line, help texts and flags, as `help` shows them, so the page cannot drift
// from the program.
namespace command {

// A section the tree cannot tell (files, environment): its title and its lines as they are.
struct ManSection {
  std::string title;
  std::string text;
};

struct ManPageInfo {
  std::string version;            // shown in the page's footer
  std::string description;        // the DESCRIPTION section, one paragraph per line
  std::vector<ManSection> extra;  // after the commands, in order
};

std::string manPage(const Command& root, const ManPageInfo& info);

}  // namespace command
