#include "cli/internal/platform/terminal.h"

namespace platform {

bool isMsysTerminalPipeName(std::string_view name) {
  std::string_view rest = name;
  if (rest.starts_with("\\msys-")) {
    rest.remove_prefix(6);
  } else if (rest.starts_with("\\cygwin-")) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  const size_t pty = rest.find("-pty");
  if (pty == std::string_view::npos || pty == 0) {
    return false;
  }
  rest.remove_prefix(pty + 4);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    ++digits;
  }
  rest.remove_prefix(digits);
  return digits > 0 && (rest == "-from-master" || rest == "-to-master");
}

}  // namespace platform
