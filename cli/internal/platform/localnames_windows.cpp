/*
 * On Windows, both questions are handed to winnames unchanged, with its answers returned as they
 * are.
 */
#include "cli/internal/platform/localnames.h"

#include "cli/internal/platform/winnames.h"

namespace platform {

std::string localFileName(const std::string& name) {
  return winnames::plainFileName(name);
}

bool leavesLocalFiles(const std::string& path) {
  return winnames::leavesLocalFiles(path);
}

}  // namespace platform
