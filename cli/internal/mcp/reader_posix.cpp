#include "cli/internal/mcp/reader.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <poll.h>
#include <unistd.h>

namespace mcp {

namespace {

ReadOutcome failed(const char* what, int err) {
  return {ReadOutcome::Kind::Failed,
          std::string(what) + ": " + std::generic_category().message(err)};
}

bool retryable(int err) {
  return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

}  // namespace

// Blocks in poll() on the input and stop descriptors and passes each read of up to 64 KiB to
// onBytes. Interrupted or would-block waits and reads are retried, and a zero-byte read ends with
// EndOfInput.
ReadOutcome ReadUntilEnd(int inFd, int stopFd,
                         const std::function<void(std::string_view)>& onBytes) {
  std::array<char, 64 * 1024> buf;
  for (;;) {
    // poll() ignores a negative descriptor, so "no stop fd" needs no special case.
    pollfd fds[2] = {{inFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (retryable(errno)) {
        continue;
      }
      return failed("waiting for input", errno);
    }
    // Checked before input, so a readable stop descriptor ends reading even while input is
    // pending.
    if (fds[1].revents != 0) {
      return {ReadOutcome::Kind::Stopped, {}};
    }
    // Any event on the input, hang-up or error included, leads to a read, which then reports end
    // or failure.
    if (fds[0].revents == 0) {
      continue;
    }
    ssize_t got = read(inFd, buf.data(), buf.size());
    if (got > 0) {
      onBytes(std::string_view(buf.data(), static_cast<size_t>(got)));
    } else if (got == 0) {
      return {ReadOutcome::Kind::EndOfInput, {}};
    } else if (!retryable(errno)) {
      return failed("reading input", errno);
    }
  }
}

}  // namespace mcp
