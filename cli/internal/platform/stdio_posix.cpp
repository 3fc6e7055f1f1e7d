/*
 * A descriptor counts as open when fcntl can read its flags.
 */
#include "cli/internal/platform/stdio.h"

#include <fcntl.h>

namespace platform {

void prepareStandardStreams() {}

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) >= 0;
}

}  // namespace platform
