#include "cli/internal/platform/inputfile.h"

namespace platform {

FsError copyFile(const std::string& source, const std::string& target, unsigned mode) {
  InputFile in(source);
  if (in.openError()) {
    return in.openError();
  }
  FileReplacement out(target, mode);
  if (out.openError()) {
    return out.openError();
  }
  FsError err;
  char buf[65536];
  for (long n; !err && (n = in.read(buf, sizeof buf, &err)) > 0;) {
    err = out.write(buf, static_cast<size_t>(n));
  }
  return err ? err : out.commit();
}

}  // namespace platform
