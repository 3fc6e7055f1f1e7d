/*
 * Checks a count of positional arguments against a command's rule and words any mismatch.
 */
#include <fmt/format.h>

#include "cli/internal/command/command.h"

namespace command {

// Any accepts every count. The bounds of AtMost and AtLeast are inclusive: maximumNArgs(1) takes 0
// or 1 and refuses 2 with "accepts at most 1 arg(s), received 2".
std::optional<std::string> checkArgs(const ArgRule& rule, int given) {
  switch (rule.kind) {
    case ArgRule::Kind::Any:
      break;
    case ArgRule::Kind::Exact:
      if (given != rule.n) {
        return fmt::format("accepts {} arg(s), received {}", rule.n, given);
      }
      break;
    case ArgRule::Kind::AtMost:
      if (given > rule.n) {
        return fmt::format("accepts at most {} arg(s), received {}", rule.n, given);
      }
      break;
    case ArgRule::Kind::AtLeast:
      if (given < rule.n) {
        return fmt::format("requires at least {} arg(s), only received {}", rule.n, given);
      }
      break;
  }
  return std::nullopt;
}

}  // namespace command
