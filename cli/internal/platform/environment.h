#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The process's arguments and environment as UTF-8 text. On Windows both are read in their
// wide form: the narrow ones are in the ANSI code page wherever the system ignores the
// application's UTF-8 code page (Windows 10 before 1903, LTSC and Server 2019), which turns
// "Café" into U+FFFD and whatever that code page lacks into "?".
namespace platform {

// The arguments after the program's name. POSIX systems hand them over as they are in `argv`;
// Windows reads its own command line instead.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A variable's value; nullopt when it is not set.
std::optional<std::string> environmentVariable(const char* name);

}  // namespace platform
