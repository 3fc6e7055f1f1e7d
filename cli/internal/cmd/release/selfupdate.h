#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/internal/cmd/deps.h"
#include "cli/internal/cmd/release/manifest.h"

// The steps shared by the `update` command and selfUpdate: fetch the manifest, download a
// newer release into a temporary file, verify its checksum, and put it in place of the
// running executable.
namespace cmd::release {

// The step at which an update failed.
enum class UpdateStep {
  FetchManifest,   // no reply
  DecodeManifest,  // the body is not a manifest
  NoRelease,       // nothing for this platform
  InsecureURL,     // the release's url is not https
  Download,        // no reply
  CreateTemp,
  WriteTemp,
  ReadBody,
  ReadBack,  // the downloaded file could not be read for its checksum
  Checksum,  // the digest differs from the manifest's
  SetMode,
  MoveAside,  // the executable could not be renamed to its ".old" path
  Install,    // the new file could not be moved into place (the previous one is back)
};

struct UpdateFailure {
  UpdateStep step;
  std::string cause;  // the transport's, decoder's or platform's text, where there is one
};

// What the `update` command shows along the way; selfUpdate watches nothing.
class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  virtual void manifestFetched(const versionInfo&) {}
  virtual void downloadStarting(const std::string& /*version*/) {}
  // After each piece of the download; `total` is the declared length, or -1.
  virtual void downloadProgress(int64_t /*received*/, int64_t /*total*/) {}
  virtual void downloadEnded() {}
};

struct UpdateOutcome {
  std::string installed;  // the version put in place; empty when the running one is current
  std::optional<UpdateFailure> failure;
};

// Runs every step through deps.transport() and, once a release is in place, caches its
// version in deps.config(); `downloadLimit` bounds the whole download.
UpdateOutcome runUpdate(const Deps& deps, std::chrono::milliseconds downloadLimit,
                        UpdateObserver& observer);

// The largest release the download takes, declared or received: far beyond any build of the
// client, it bounds what a manifest can make the update write to the temporary directory.
constexpr int64_t kMaxReleaseBytes = int64_t{512} << 20;
// Whether a download of which `received` bytes have arrived, of `declared` length (-1 when
// unknown), is more than a release can be; and what the update then says.
bool releaseTooLarge(int64_t received, int64_t declared);
std::string releaseTooLargeText();

// A failure as the `update` command words it (after "Error:").
std::string updateCommandMessage(const UpdateFailure& failure);
// A failure as selfUpdate returns it.
std::string selfUpdateError(const UpdateFailure& failure);

// Installs the newest release silently. On success the value is the "Auto-updated: ..." line
// (empty when there was nothing to do).
outcome::Result<std::string> selfUpdate(const Deps& deps);

}  // namespace cmd::release
