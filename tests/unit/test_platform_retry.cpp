#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "cli/internal/platform/retry.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kNotFound = 2;

// An operation that fails with the given codes in turn, then succeeds.
struct Scripted {
  std::vector<unsigned long> failures;
  int calls = 0;
  unsigned long operator()() {
    return calls < static_cast<int>(failures.size()) ? failures[calls++] : (++calls, 0);
  }
};

bool passing(unsigned long code) {
  return code == kSharingViolation;
}

// A scanner holding a file just written makes renames and removals fail for a moment; they
// are made again until it lets go, for about a second, and a lasting refusal is not waited on.
TEST(Retry, APassingRefusalIsRetriedALastingOneIsNot) {
  struct Case {
    std::vector<unsigned long> failures;
    unsigned long result;
    int calls;
    int pauses;
  };
  const Case cases[] = {
      {{}, 0, 1, 0},
      {{kSharingViolation, kSharingViolation}, 0, 3, 2},
      {{kNotFound}, kNotFound, 1, 0},
      {{kSharingViolation, kNotFound}, kNotFound, 2, 1},
      {std::vector<unsigned long>(30, kSharingViolation), kSharingViolation, 20, 19},
  };
  for (const Case& c : cases) {
    Scripted operation{c.failures};
    int pauses = 0;
    std::chrono::milliseconds paused{0};
    unsigned long result = platform::retryWhilePassing(std::ref(operation), passing, {},
                                                       [&](std::chrono::milliseconds pause) {
                                                         ++pauses;
                                                         paused += pause;
                                                       });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(operation.calls, c.calls);
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_LE(paused, 1000ms);
  }
}

}  // namespace
