/*
 * On POSIX, names are kept as given and no path leaves local files.
 */
#include "cli/internal/platform/localnames.h"

namespace platform {

std::string localFileName(const std::string& name) {
  return name;
}

bool leavesLocalFiles(const std::string&) {
  return false;
}

}  // namespace platform
