/*
 * Calls attempt once, then repeats it after each pause while it returns a nonzero code that
 * passing accepts. policy.attempts counts the first call, so 20 attempts make at most 19 pauses.
 */
#include "cli/internal/platform/retry.h"

#include <thread>

namespace platform {

unsigned long retryWhilePassing(const std::function<unsigned long()>& attempt,
                                const std::function<bool(unsigned long)>& passing,
                                const RetryPolicy& policy,
                                const std::function<void(std::chrono::milliseconds)>& sleep) {
  unsigned long code = attempt();
  for (int made = 1; code != 0 && made < policy.attempts && passing(code); ++made) {
    if (sleep) {
      sleep(policy.pause);
    } else {
      std::this_thread::sleep_for(policy.pause);
    }
    code = attempt();
  }
  return code;
}

}  // namespace platform
