/*
 * Registers the `version` and `update` commands, both exempt from the pre-run hook. `update` runs
 * the release update with a 60-second download limit. It passes an UpdateReport that saves the
 * fetched manifest's version to the update cache and writes download progress to the output
 * stream. It then prints whether a release was installed, or hands the release module's failure
 * message to `fail`.
 */
#include <fmt/format.h>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/release/selfupdate.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/progress.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

constexpr std::chrono::seconds kCommandDownloadLimit{60};

// The `update` command's running commentary on its output.
class UpdateReport final : public release::UpdateObserver {
 public:
  explicit UpdateReport(const Deps& deps) : deps_(deps) {}
  void manifestFetched(const release::versionInfo& manifest) override {
    // The cache only spares a fetch: unsaved, the next check fetches again.
    (void)config::SetUpdateCache(manifest.version, deps_.now(), deps_.config());
  }
  void downloadStarting(const std::string& version) override {
    // The version is sanitized to one line before it is printed.
    deps_.out << fmt::format("Downloading {}...\n", text::sanitizeLine(version)) << std::flush;
  }
  void downloadProgress(int64_t received, int64_t total) override {
    // Without a known total no bar can be drawn, so progress goes unshown.
    if (total > 0) {
      deps_.out << ui::progressLine(received, total) << std::flush;
    }
  }
  // Ends the progress line so that later output starts on a fresh line.
  void downloadEnded() override { deps_.out << "\n" << std::flush; }

 private:
  // Held by reference, so the report must not outlive the Deps it was built from.
  const Deps& deps_;
};

std::optional<std::string> showVersion(const Deps& deps, command::Command&,
                                       const std::vector<std::string>&) {
  deps.out << fmt::format("task {}\n", buildinfo::Version());
  return std::nullopt;
}

std::optional<std::string> updateToLatest(const Deps& deps, command::Command&,
                                          const std::vector<std::string>&) {
  deps.out << "Checking for updates...\n" << std::flush;
  UpdateReport report(deps);
  release::UpdateOutcome outcome = release::runUpdate(deps, kCommandDownloadLimit, report);
  if (outcome.failure) {
    fail(release::updateCommandMessage(*outcome.failure));
  }
  // An empty installed version means the running build was already the latest, so no install took
  // place.
  if (outcome.installed.empty()) {
    deps.out << ui::successLine(fmt::format("Already up to date ({})", buildinfo::Version()));
  } else {
    deps.out << ui::successLine(
        fmt::format("Updated: {} → {}", buildinfo::Version(), outcome.installed));
  }
  return std::nullopt;
}

}  // namespace

void addVersionCommands(command::Command& root, const Deps& deps) {
  auto& version = root.addCommand("version", "Show CLI version");
  version.run = withDeps(deps, showVersion);
  skipsPreRun(version);
  auto& update = root.addCommand("update", "Update CLI to the latest version");
  update.run = withDeps(deps, updateToLatest);
  skipsPreRun(update);
}

}  // namespace cmd
