#include "cli/internal/cmd/version.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/selfupdate.h"
#include "cli/internal/config/config.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

constexpr std::chrono::seconds kCommandDownloadLimit{60};
constexpr int kBarCells = 30;
constexpr double kBytesPerMB = 1048576;

// The `update` command's running commentary on standard output.
class UpdateReport final : public UpdateObserver {
 public:
  void manifestFetched(const versionInfo& manifest) override {
    config::SetUpdateCache(manifest.version);
  }
  void downloadStarting(const std::string& version) override {
    std::cout << fmt::format("Downloading {}...\n", version) << std::flush;
  }
  void downloadProgress(int64_t received, int64_t total) override {
    if (total > 0) {
      std::cout << progressLine(received, total) << std::flush;
    }
  }
  void downloadEnded() override { std::cout << "\n" << std::flush; }
};

std::optional<std::string> showVersion(command::Command&, const std::vector<std::string>&) {
  std::cout << fmt::format("task {}\n", Version());
  return std::nullopt;
}

std::optional<std::string> updateToLatest(command::Command&, const std::vector<std::string>&) {
  std::cout << "Checking for updates...\n" << std::flush;
  UpdateReport report;
  UpdateOutcome outcome = runUpdate(kCommandDownloadLimit, report);
  if (outcome.failure) {
    fail(updateCommandMessage(*outcome.failure));
  }
  if (outcome.installed.empty()) {
    ui::Success(fmt::format("Already up to date ({})", Version()));
  } else {
    ui::Success(fmt::format("Updated: {} → {}", Version(), outcome.installed));
  }
  return std::nullopt;
}

}  // namespace

std::string Version() {
  return std::string(buildinfo::Version());
}

std::string progressLine(int64_t received, int64_t total) {
  const double percent = static_cast<double>(received) / static_cast<double>(total) * 100;
  const int filled =
      std::clamp(static_cast<int>(std::floor(percent / 100 * kBarCells)), 0, kBarCells);
  std::string bar;
  for (int cell = 0; cell < kBarCells; ++cell) {
    bar += cell < filled ? "█" : "░";
  }
  return fmt::format("\r  {} {:.1f}/{:.1f} MB ({:.0f}%)", bar, received / kBytesPerMB,
                     total / kBytesPerMB, percent);
}

void addVersionCommands(command::Command& root) {
  root.addCommand("version", "Show CLI version").run = showVersion;
  root.addCommand("update", "Update CLI to the latest version").run = updateToLatest;
}

}  // namespace cmd
