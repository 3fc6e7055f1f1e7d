#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/platform/fs.h"

// This machine's table: what the system registers, over the built-in entries.
namespace mediatype {
namespace {

// The usual places of a mime.types file, the system's own first.
constexpr const char* kMimeTypesFiles[] = {
    "/etc/mime.types",
    "/etc/apache2/mime.types",
    "/etc/apache/mime.types",
    "/etc/httpd/conf/mime.types",
};

Table systemTable() {
  Table registered;
  for (const char* path : kMimeTypesFiles) {
    if (auto text = platform::readFile(path)) {
      registered = overlay(parseMimeTypes(*text), registered);
    }
  }
  return registered;
}

}  // namespace

std::string typeForName(std::string_view name) {
  static const Table table = overlay(builtinTable(), systemTable());
  return typeForName(name, table);
}

}  // namespace mediatype
