/*
 * Ignores the callback: POSIX systems need no forced-end handling.
 */
#include "cli/internal/platform/forcedend.h"

namespace platform {

void atForcedEnd(void (*)()) {}

}  // namespace platform
