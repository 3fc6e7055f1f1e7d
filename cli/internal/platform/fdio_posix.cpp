/*
 * Loops over write and read until they finish or fail for a reason other than a signal's
 * interruption.
 */
#include "cli/internal/platform/fdio_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int writeFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      // Blocks until the descriptor can take more, then the loop writes the rest.
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, -1);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

ssize_t readRetrying(int fd, char* buf, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    // A zero-byte read means end of file and is returned as is.
    if (n >= 0 || errno != EINTR) {
      return n;
    }
  }
}

}  // namespace platform
