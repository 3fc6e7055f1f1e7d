/*
 * Hashes a file with SHA-256 by feeding 64 KiB reads into platform::Sha256, returning the hex
 * digest or the open, read or digest error.
 */
#include "cli/internal/cmd/release/checksum.h"

#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/sha256.h"

namespace cmd::release {

outcome::Result<std::string> fileSHA256(const std::string& path) {
  platform::InputFile file(path);
  if (file.openError()) {
    return {"", file.openError()};
  }
  platform::Sha256 digest;
  platform::FsError err;
  char buf[65536];
  // Reading stops at end of file or at an error; err is checked after the loop so a failed read is
  // not taken for the end.
  for (long n; (n = file.read(buf, sizeof buf, &err)) > 0;) {
    digest.update(buf, static_cast<size_t>(n));
  }
  if (err) {
    return {"", err};
  }
  std::optional<std::string> hex = digest.finishHex();
  if (!hex) {
    return {"", "cannot compute a SHA-256 digest"};
  }
  return {*hex, std::nullopt};
}

}  // namespace cmd::release
