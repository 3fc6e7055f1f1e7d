#include "cli/internal/mediatype/system.h"

// This machine's types: what the system registers, over the built-in entries.
namespace mediatype {

std::string typeForName(std::string_view name) {
  return typeForName(name, [](const std::string& ext) -> std::optional<std::string> {
    if (auto type = systemType(ext)) {
      return type;
    }
    return typeIn(builtinTable(), ext);
  });
}

}  // namespace mediatype
