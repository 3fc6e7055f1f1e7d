/*
 * Decides at most once a day whether a newer release exists, and keeps a warning to show after the
 * command. checkForUpdates, through latestRelease, fills the file-scope pendingNotice, and
 * printUpdateNotice later writes it to deps.err. The two must therefore run in that order within
 * one process.
 */
#include "cli/internal/cmd/release/updatecheck.h"

#include <fmt/format.h>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/release/manifest.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"
#include "cli/internal/versions/versions.h"

namespace cmd::release {

namespace {

constexpr std::chrono::seconds kCheckLimit{3};

// Printed by the post-run hook, so only after a handler that succeeded.
std::string pendingNotice;

}  // namespace

std::optional<std::string> latestRelease(const Deps& deps) {
  const config::Config& cfg = deps.config().record();
  // When the check is not due, the cached version is returned as it is, possibly empty, without
  // any network request.
  if (!manifestCheckDue(cfg.UpdateLastCheck, deps.now())) {
    return cfg.UpdateLatestVersion;
  }
  auto manifest = fetchManifest(*deps.transport(), kCheckLimit);
  if (!manifest) {
    return std::nullopt;
  }
  // The cache only spares a fetch: unsaved, the next check fetches again.
  (void)config::SetUpdateCache(manifest->version, deps.now(), deps.config());
  return manifest->version;
}

void checkForUpdates(const Deps& deps) {
  auto latest = latestRelease(deps);
  // Cleared after the check, so a repeated call never leaves an older notice behind.
  pendingNotice.clear();
  if (latest && !latest->empty() &&
      versions::compareVersions(*latest, std::string(buildinfo::Version())) == 1) {
    // The version comes from the manifest, so it passes through sanitizeLine before reaching the
    // terminal.
    pendingNotice = ui::WarnStyle.render(
        fmt::format("\nUpdate available: {} → {} — run \"task update\" to upgrade",
                    buildinfo::Version(), text::sanitizeLine(*latest)));
  }
}

void printUpdateNotice(const Deps& deps) {
  if (!pendingNotice.empty()) {
    deps.err << pendingNotice << "\n";
  }
}

}  // namespace cmd::release
