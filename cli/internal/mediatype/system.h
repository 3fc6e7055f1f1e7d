#pragma once

#include <optional>
#include <string>

#include "cli/internal/mediatype/mediatype.h"

namespace mediatype {

// The type this system registers for `extension` (with its leading dot), read from where the
// platform keeps them; nullopt when it registers none.
std::optional<std::string> systemType(const std::string& extension);

}  // namespace mediatype
