/*
 * With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending the process.
 */
#include "cli/internal/platform/brokenpipe.h"

#include <csignal>

namespace platform {

void failWritesToClosedPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
