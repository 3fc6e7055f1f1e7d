/*
 * Formats "op path: reason", the reason being the system category's text for the errno.
 */
#include "cli/internal/platform/oserror.h"

#include <system_error>

#include <fmt/format.h>

namespace platform {

std::string osError(std::string_view op, std::string_view path, int err) {
  return fmt::format("{} {}: {}", op, path, std::system_category().message(err));
}

}  // namespace platform
