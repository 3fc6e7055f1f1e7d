/*
 * Writes a whole file through one FileReplacement, returning the first error of open, write or
 * commit.
 */
#include "cli/internal/platform/fs.h"

namespace platform {

FsError writeFileAtomic(const std::string& path, const std::string& content, unsigned mode) {
  // Clears abandoned temporaries before creating its own.
  removeAbandonedReplacements(path);
  FileReplacement file(path, mode);
  if (file.openError()) {
    return file.openError();
  }
  if (FsError err = file.write(content.data(), content.size())) {
    return err;
  }
  return file.commit();
}

}  // namespace platform
