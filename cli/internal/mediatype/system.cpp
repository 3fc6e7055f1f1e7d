#include "cli/internal/mediatype/system.h"

// This machine's table: what the system registers, over the built-in entries.
namespace mediatype {

std::string typeForName(std::string_view name) {
  static const Table table = overlay(builtinTable(), systemTable());
  return typeForName(name, table);
}

}  // namespace mediatype
