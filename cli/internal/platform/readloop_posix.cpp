#include "cli/internal/platform/readloop.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <poll.h>
#include <unistd.h>

#include "cli/internal/platform/wakeup_posix.h"

namespace platform {

namespace {

ReadOutcome failed(const char* what, int err) {
  return {ReadOutcome::Kind::Failed,
          std::string(what) + ": " + std::generic_category().message(err)};
}

bool retryable(int err) {
  return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

}  // namespace

ReadOutcome readUntilEnd(int inFd, const Wakeup* stop, int outputFd,
                         const std::function<bool(std::string_view)>& onBytes) {
  std::array<char, 64 * 1024> buf;
  const int stopFd = stop != nullptr ? stop->handles().read : -1;
  for (;;) {
    // poll() ignores a negative descriptor, so "none" needs no special case. The output is
    // asked for no event: errors and hang-ups are reported regardless, and a terminal there
    // would otherwise count as ready whenever the user types.
    pollfd fds[3] = {{inFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {outputFd, 0, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (retryable(errno)) {
        continue;
      }
      return failed("waiting for input", errno);
    }
    if (fds[1].revents != 0) {
      return {ReadOutcome::Kind::Stopped, {}};
    }
    if (fds[2].revents != 0) {
      return {ReadOutcome::Kind::OutputGone, {}};
    }
    if (fds[0].revents == 0) {
      continue;
    }
    ssize_t got = read(inFd, buf.data(), buf.size());
    if (got > 0) {
      if (!onBytes(std::string_view(buf.data(), static_cast<size_t>(got)))) {
        return {ReadOutcome::Kind::Declined, {}};
      }
    } else if (got == 0) {
      return {ReadOutcome::Kind::EndOfInput, {}};
    } else if (!retryable(errno)) {
      return failed("reading input", errno);
    }
  }
}

}  // namespace platform
