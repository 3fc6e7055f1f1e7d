#pragma once

#include <chrono>
#include <functional>

// Retrying a file operation that another program holds up for a moment: on Windows an
// antivirus scanner or an indexer opens a file just written, and renaming or removing it is
// refused (a sharing violation, access denied) until it lets go.
namespace platform {

// How often and how far apart; about a second in all.
struct RetryPolicy {
  int attempts = 20;
  std::chrono::milliseconds pause{50};
};

// Runs `attempt`, which returns 0 on success or the system's error code, again after a pause
// while it fails with an error `passing` calls passing, up to `policy.attempts` times in all.
// Returns the last code. `sleep` makes the pauses (tests hand in their own).
unsigned long retryWhilePassing(
    const std::function<unsigned long()>& attempt,
    const std::function<bool(unsigned long)>& passing, const RetryPolicy& policy = {},
    const std::function<void(std::chrono::milliseconds)>& sleep = nullptr);

}  // namespace platform
