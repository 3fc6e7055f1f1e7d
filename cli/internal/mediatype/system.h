#pragma once

#include "cli/internal/mediatype/mediatype.h"

namespace mediatype {

// The types this system registers for extensions, read from where the platform keeps them.
Table systemTable();

}  // namespace mediatype
