/*
 * Shared code for both platforms: copyTo pumps an InputFile through a 64 KiB buffer into a
 * callback, and copyFile joins it to a FileReplacement.
 */
#include "cli/internal/platform/inputfile.h"

namespace platform {

FsError InputFile::copyTo(const std::function<FsError(const char* data, size_t size)>& write) {
  FsError err;
  char buf[65536];
  // Stops at end of file, at a read failure, which read records in err, or at the first error
  // write returns.
  for (long n; !err && (n = read(buf, sizeof buf, &err)) > 0;) {
    err = write(buf, static_cast<size_t>(n));
  }
  return err;
}

FsError copyFile(const std::string& source, const std::string& target, unsigned mode) {
  InputFile in(source);
  if (in.openError()) {
    return in.openError();
  }
  FileReplacement out(target, mode);
  if (out.openError()) {
    return out.openError();
  }
  FsError err = in.copyTo([&out](const char* data, size_t size) { return out.write(data, size); });
  // The target is replaced only when the whole source was copied without error.
  return err ? err : out.commit();
}

}  // namespace platform
