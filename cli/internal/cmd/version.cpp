#include <iostream>

#include <fmt/format.h>

#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/release/selfupdate.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"
#include "cli/internal/versions/versions.h"

namespace cmd {

namespace {

constexpr std::chrono::seconds kCommandDownloadLimit{60};

// The `update` command's running commentary on standard output.
class UpdateReport final : public UpdateObserver {
 public:
  void manifestFetched(const versionInfo& manifest) override {
    config::SetUpdateCache(manifest.version);
  }
  void downloadStarting(const std::string& version) override {
    std::cout << fmt::format("Downloading {}...\n", text::sanitizeLine(version)) << std::flush;
  }
  void downloadProgress(int64_t received, int64_t total) override {
    if (total > 0) {
      std::cout << progressLine(received, total) << std::flush;
    }
  }
  void downloadEnded() override { std::cout << "\n" << std::flush; }
};

std::optional<std::string> showVersion(command::Command&, const std::vector<std::string>&) {
  std::cout << fmt::format("task {}\n", versions::Version());
  return std::nullopt;
}

std::optional<std::string> updateToLatest(const Deps& deps, command::Command&,
                                          const std::vector<std::string>&) {
  std::cout << "Checking for updates...\n" << std::flush;
  UpdateReport report;
  UpdateOutcome outcome = runUpdate(*deps.transport(), kCommandDownloadLimit, report);
  if (outcome.failure) {
    fail(updateCommandMessage(*outcome.failure));
  }
  if (outcome.installed.empty()) {
    ui::Success(fmt::format("Already up to date ({})", versions::Version()));
  } else {
    ui::Success(fmt::format("Updated: {} → {}", versions::Version(), outcome.installed));
  }
  return std::nullopt;
}

}  // namespace

void addVersionCommands(command::Command& root, const Deps& deps) {
  auto& version = root.addCommand("version", "Show CLI version");
  version.run = showVersion;
  skipsPreRun(version);
  auto& update = root.addCommand("update", "Update CLI to the latest version");
  update.run = withDeps(deps, updateToLatest);
  skipsPreRun(update);
}

}  // namespace cmd
