#include "cli/internal/platform/brokenpipe.h"

namespace platform {

// Windows has no such signal: a write to a closed pipe already fails with an error.
void failWritesToClosedPipes() {}

}  // namespace platform
