#include "cli/internal/cmd/screenshot.h"

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/attach.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/transferprogress.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/localtime.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/process.h"
#include "cli/internal/platform/tempdir.h"

namespace cmd {

namespace {

using Error = std::optional<std::string>;
using Args = std::vector<std::string>;

constexpr const char* kNoTool =
    "no screenshot tool found. Install one of: gnome-screenshot, scrot, grim+slurp, spectacle, "
    "imagemagick";
constexpr const char* kNoSlurp =
    "grim found but slurp is required for area selection — install slurp or use --full";

bool installed(const std::string& program) {
  return platform::findProgram(program).has_value();
}

// Runs `program` with `args` when it is installed.
Capture runTool(const std::string& program, Args args) {
  if (!installed(program)) {
    return {};
  }
  args.insert(args.begin(), program);
  return {true, platform::runProgram({.argv = std::move(args)}).error};
}

// The arguments for the mode, from the three choices of a tool.
Args forMode(CaptureMode mode, Args area, Args full, Args window) {
  switch (mode) {
    case CaptureMode::Full:
      return full;
    case CaptureMode::Window:
      return window;
    case CaptureMode::Area:
      break;
  }
  return area;
}

Capture captureGnomeScreenshot(const std::string& target, CaptureMode mode, std::ostream&) {
  return runTool("gnome-screenshot",
                 forMode(mode, {"-f", target, "-a"}, {"-f", target}, {"-f", target, "-w"}));
}

Capture captureSpectacle(const std::string& target, CaptureMode mode, std::ostream&) {
  return runTool("spectacle",
                 forMode(mode, {"-b", "-n", "-o", target, "-r"}, {"-b", "-n", "-o", target},
                         {"-b", "-n", "-o", target, "-a"}));
}

// grim captures whole outputs only; a window request gets the whole screen. An area comes
// from slurp.
Capture captureGrim(const std::string& target, CaptureMode mode, std::ostream&) {
  if (!installed("grim")) {
    return {};
  }
  if (mode != CaptureMode::Area) {
    return runTool("grim", {target});
  }
  if (!installed("slurp")) {
    return {true, kNoSlurp};
  }
  auto selection = platform::runProgram({.argv = {"slurp"}, .out = platform::Output::Capture});
  if (selection.error) {
    return {true, "area selection cancelled"};
  }
  std::string geometry = selection.output;
  if (geometry.ends_with('\n')) {
    geometry.pop_back();
  }
  return runTool("grim", {"-g", geometry, target});
}

Capture captureScrot(const std::string& target, CaptureMode mode, std::ostream&) {
  return runTool("scrot", forMode(mode, {"-s", target}, {target}, {"-u", target}));
}

Capture captureImport(const std::string& target, CaptureMode mode, std::ostream&) {
  return runTool("import", forMode(mode, {target}, {"-window", "root", target}, {target}));
}

// In order of preference.
constexpr Capture (*kCaptureMethods[])(const std::string&, CaptureMode, std::ostream&) = {
    capturePortal, captureGnomeScreenshot, captureSpectacle,
    captureGrim,   captureScrot,           captureImport,
};

bool isNonEmptyFile(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(platform::pathFromUtf8(path), ec);
  return !ec && size > 0;
}

Error runScreenshot(const Deps& deps, command::Command& c, const std::vector<std::string>& args) {
  CaptureMode mode = captureMode(c.getBool("full"), c.getBool("window"));
  // The picture lives in a directory of its own, removed with it on every way out.
  platform::TempDir dir("task-screenshot-");
  if (dir.openError()) {
    return "screenshot failed: " + *dir.openError();
  }
  std::string target = platform::utf8FromPath(
      platform::pathFromUtf8(dir.path()) /
      platform::pathFromUtf8(screenshotFileName(platform::localTime(deps.now()))));
  deps.out << "Taking screenshot...\n" << std::flush;
  if (Error err = takeScreenshot(target, mode, deps.out)) {
    return "screenshot failed: " + *err;
  }
  if (!isNonEmptyFile(target)) {
    return "screenshot was cancelled or empty";
  }
  return attachUpload(deps.newClient(), *deps.transport(), args[0], target, deps.out, {},
                      terminalProgress(deps));
}

}  // namespace

CaptureMode captureMode(bool full, bool window) {
  if (full) {
    return CaptureMode::Full;
  }
  return window ? CaptureMode::Window : CaptureMode::Area;
}

std::string screenshotFileName(const std::tm& local) {
  return fmt::format("task-screenshot-{:04}{:02}{:02}-{:02}{:02}{:02}.png", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::optional<std::string> takeScreenshot(const std::string& target, CaptureMode mode,
                                          std::ostream& console) {
  for (auto method : kCaptureMethods) {
    Capture capture = method(target, mode, console);
    if (capture.available) {
      return capture.error;
    }
  }
  return kNoTool;
}

std::optional<std::string> copyFile(const std::string& source, const std::string& target) {
  return platform::copyFile(source, target, 0644);
}

void addScreenshotCommand(command::Command& root, const Deps& deps) {
  auto& shot =
      root.addCommand("screenshot <task_id>", "Capture a screenshot and attach it to a task");
  shot.longHelp =
      "Take a screenshot and upload it directly as an attachment to a task.\n\n"
      "By default, opens interactive area selection. Use --full for full screen or --window for "
      "the active window.\n\n"
      "Supports: GNOME Screenshot (native portal), gnome-screenshot, scrot, grim+slurp (Wayland), "
      "spectacle (KDE), import (ImageMagick).";
  shot.args = command::exactArgs(1);
  shot.boolFlag("full", 'f', "Capture full screen (default: interactive area selection)");
  shot.boolFlag("window", 'w', "Capture active window");
  shot.run = withDeps(deps, runScreenshot);
}

}  // namespace cmd
