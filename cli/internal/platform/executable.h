#pragma once

#include <optional>
#include <string>

// The running executable: where it is, and replacing it with a new file.
namespace platform {

// The path of the running executable as the operating system reports it; the first word of
// the command line when it cannot say.
std::string executablePath();

// Where replacing the executable stopped.
enum class ReplaceStep {
  MoveAside,  // the current executable could not be renamed to its ".old" path
  MoveIn,     // the new file could not be moved to the executable's path
};
struct ReplaceFailure {
  ReplaceStep step;
  std::string cause;  // the platform's error text
};

// Puts `newFile` at `executable` and keeps the previous executable beside it under the same
// path with ".old" appended: an older ".old" file is removed first (a failure is ignored; on
// Windows one that a program still runs from is moved to "<executable>.old-<random>", and
// such files are removed by a later update once nothing runs from them), the executable is
// renamed aside, then the new file is renamed into place. Files are moved,
// never overwritten, because a running program's file may be moved but not replaced on every
// platform. When the new file cannot be moved in, the previous executable is renamed back.
// On success `newFile` no longer exists; on failure it is left where it was. `newFile` must lie
// on the executable's file system (beside it), which a rename cannot leave.
std::optional<ReplaceFailure> replaceExecutable(const std::string& executable,
                                                const std::string& newFile);

}  // namespace platform
