#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/mediatype/system.h"
#include "cli/internal/platform/fs.h"

// The mime.types files of Unix systems.
namespace mediatype {
namespace {

// The usual places of a mime.types file, the system's own first.
constexpr const char* kMimeTypesFiles[] = {
    "/etc/mime.types",
    "/etc/apache2/mime.types",
    "/etc/apache/mime.types",
    "/etc/httpd/conf/mime.types",
};

// The entries of the files, read once.
const Table& systemTable() {
  static const Table table = [] {
    Table registered;
    for (const char* path : kMimeTypesFiles) {
      if (auto text = platform::readFile(path)) {
        registered = overlay(parseMimeTypes(*text), registered);
      }
    }
    return registered;
  }();
  return table;
}

}  // namespace

std::optional<std::string> systemType(const std::string& extension) {
  return typeIn(systemTable(), extension);
}

}  // namespace mediatype
