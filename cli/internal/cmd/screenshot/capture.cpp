/*
 * Takes a screenshot by running the first available screenshot program from a fixed preference
 * list, in area, full-screen or window mode, writing the picture to a target path. Each capture
 * function returns a Capture. It is empty when its program is missing. Otherwise it is marked
 * available and carries the run's error, or none on success. takeScreenshot stops at the first
 * available method, so a preferred tool that fails ends the search rather than falling back to a
 * later one. forMode picks one of a tool's three argument lists, and runTool puts the program name
 * in front as argv[0].
 */
#include "cli/internal/cmd/screenshot/capture.h"

#include <vector>

#include <fmt/format.h>

#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/process.h"

namespace cmd::screenshot {

namespace {

using Args = std::vector<std::string>;

// takeScreenshot returns this only when every method in kCaptureMethods reported itself
// unavailable.
constexpr const char* kNoTool =
    "no screenshot tool found. Install one of: gnome-screenshot, scrot, grim+slurp, spectacle, "
    "imagemagick";
// Returned as an available result, so grim without slurp ends the search instead of going on to
// scrot or import.
constexpr const char* kNoSlurp =
    "grim found but slurp is required for area selection — install slurp or use --full";

bool installed(const std::string& program) {
  return platform::findProgram(program).has_value();
}

// Runs `program` with `args` when it is installed.
Capture runTool(const std::string& program, Args args) {
  // An empty Capture has available false, which sends takeScreenshot on to the next method.
  if (!installed(program)) {
    return {};
  }
  // args is taken by value, so inserting the program name here leaves the caller's lists
  // untouched.
  args.insert(args.begin(), program);
  // available is true whatever the run's outcome; the run's error (nullopt on success) becomes the
  // whole screenshot's result.
  return {true, platform::runProgram({.argv = std::move(args)}).error};
}

// The arguments for the mode, from the three choices of a tool.
Args forMode(CaptureMode mode, Args area, Args full, Args window) {
  // Area leaves the switch and falls through to the final return, as does any value outside the
  // three cases.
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
  // Full and Window both run plain grim on the target, which gives the whole screen.
  if (mode != CaptureMode::Area) {
    return runTool("grim", {target});
  }
  if (!installed("slurp")) {
    return {true, kNoSlurp};
  }
  // slurp's standard output is captured because it carries the selected geometry.
  auto selection = platform::runProgram({.argv = {"slurp"}, .out = platform::Output::Capture});
  // Any slurp failure is reported as a cancelled selection; the method stays available, so no
  // other tool is tried.
  if (selection.error) {
    return {true, "area selection cancelled"};
  }
  std::string geometry = selection.value;
  // Only one trailing newline is removed, so the geometry goes to grim's -g as a single clean
  // argument.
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

}  // namespace

CaptureMode captureMode(bool full, bool window) {
  // Full is checked first, so passing both flags gives Full.
  if (full) {
    return CaptureMode::Full;
  }
  return window ? CaptureMode::Window : CaptureMode::Area;
}

std::string screenshotFileName(const std::tm& local) {
  // tm_year counts from 1900 and tm_mon from 0: tm_year 125, tm_mon 2, tm_mday 1 at 14:23:05 gives
  // "task-screenshot-20250301-142305.png".
  return fmt::format("task-screenshot-{:04}{:02}{:02}-{:02}{:02}{:02}.png", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::optional<std::string> takeScreenshot(const std::string& target, CaptureMode mode,
                                          std::ostream& console) {
  // The array order is the preference order; the portal is always tried first.
  for (auto method : kCaptureMethods) {
    Capture capture = method(target, mode, console);
    if (capture.available) {
      return capture.error;
    }
  }
  return kNoTool;
}

std::optional<std::string> copyFile(const std::string& source, const std::string& target) {
  // The copy is created with permission bits 0644, readable by everyone and writable by the owner.
  return platform::copyFile(source, target, 0644);
}

}  // namespace cmd::screenshot
