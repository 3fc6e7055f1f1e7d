#pragma once

#include <sys/types.h>

#include <cstddef>

// Reading and writing a file descriptor without giving up when a signal interrupts a call.
namespace platform {

// Writes all `size` bytes, going on after interruptions and, on a non-blocking descriptor,
// waiting until it takes more; 0, or the errno of the failure.
int writeFully(int fd, const char* data, size_t size);

// One read(2), retried while a signal interrupts it; what read returned (-1 with errno set
// on a failure).
ssize_t readRetrying(int fd, char* buf, size_t size);

}  // namespace platform
