#pragma once

#include <string>
#include <string_view>

namespace platform {

// "op path: reason" for a failed file operation, with the system's text for `err` (an errno).
std::string osError(std::string_view op, std::string_view path, int err);

}  // namespace platform
