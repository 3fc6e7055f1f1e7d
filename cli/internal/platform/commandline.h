#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text conventions of Windows programs: one command line instead of an argument vector,
// and lists separated by semicolons (PATH, PATHEXT). Pure, so they are tested on any system.
namespace platform {

// The command line that the C runtime of the started program splits back into exactly
// `argv`: arguments with blanks or quotes are quoted, quotes and the backslashes before them
// escaped.
std::string quoteCommandLine(const std::vector<std::string>& argv);

// The non-empty elements of a semicolon-separated list, each without surrounding quotes.
std::vector<std::string> splitList(std::string_view list);

// Whether a file with this extension (its dot included, any case) is a program of its own:
// .exe and .com. Batch files (.bat, .cmd) run through cmd.exe, which reads `&`, `^` and `%`
// in their arguments once more, so they are never looked up.
bool runsDirectly(std::string_view extension);
// The extensions of a PATHEXT list that runsDirectly, in its order: those tried after a bare
// program name.
std::vector<std::string> programExtensions(std::string_view pathext);

}  // namespace platform
