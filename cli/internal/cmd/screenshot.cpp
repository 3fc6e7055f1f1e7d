/*
 * Adds the screenshot command. It captures an image into a fresh temporary directory, using the
 * mode chosen from --full and --window, and checks that a non-empty file came out. It then uploads
 * the file through attach::attachUpload to the task given as the only argument. Each failure comes
 * back as an error text for the user.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/internal/cmd/attach/progress.h"
#include "cli/internal/cmd/attach/transfer.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/screenshot/capture.h"
#include "cli/internal/platform/localtime.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/tempdir.h"

namespace cmd {

namespace {

bool isNonEmptyFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing, so a capture
  // that wrote nothing reads as false.
  auto size = std::filesystem::file_size(platform::pathFromUtf8(path), ec);
  return !ec && size > 0;
}

outcome::Error runScreenshot(const Deps& deps, command::Command& c,
                             const std::vector<std::string>& args) {
  screenshot::CaptureMode mode = screenshot::captureMode(c.getBool("full"), c.getBool("window"));
  // The picture lives in a directory of its own, removed with it on every way out.
  platform::TempDir dir("task-screenshot-");
  if (dir.openError()) {
    return "screenshot failed: " + *dir.openError();
  }
  // The file name comes from the local time at deps.now() and sits inside the temporary directory.
  std::string target = platform::utf8FromPath(
      platform::pathFromUtf8(dir.path()) /
      platform::pathFromUtf8(screenshot::screenshotFileName(platform::localTime(deps.now()))));
  // Flushed so that the line shows before the capture tool takes over.
  deps.out << "Taking screenshot...\n" << std::flush;
  if (outcome::Error err = screenshot::takeScreenshot(target, mode, deps.out)) {
    return "screenshot failed: " + *err;
  }
  // The capture can succeed yet leave no file or an empty one, and both read as a cancelled
  // capture.
  if (!isNonEmptyFile(target)) {
    return "screenshot was cancelled or empty";
  }
  // args[0] exists because the command takes exactly one argument; the upload's result is the
  // command's result.
  return attach::attachUpload(deps.newClient(), *deps.transport(), args[0], target, deps.out, {},
                              attach::terminalProgress(deps));
}

}  // namespace

void addScreenshotCommand(command::Command& root, const Deps& deps) {
  auto& shot =
      root.addCommand("screenshot <task_id>", "Capture a screenshot and attach it to a task");
  shot.longHelp =
      "Take a screenshot and upload it directly as an attachment to a task.\n\n"
      "By default, opens interactive area selection. Use --full for full screen or --window for "
      "the active window.\n\n"
      "Supports: GNOME Screenshot (native portal), gnome-screenshot, scrot, grim+slurp (Wayland), "
      "spectacle (KDE), import (ImageMagick).";
  // Exactly one argument, the task id, which runScreenshot reads as args[0].
  shot.args = command::exactArgs(1);
  shot.boolFlag("full", 'f', "Capture full screen (default: interactive area selection)");
  shot.boolFlag("window", 'w', "Capture active window");
  shot.run = withDeps(deps, runScreenshot);
}

}  // namespace cmd
