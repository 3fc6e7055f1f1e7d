/*
 * Takes a screenshot through the desktop screenshot portal, reaching it by running the gdbus
 * command-line tool. capturePortal first checks that the portal object answers an introspection
 * call. It then snapshots the screenshot folder and calls the portal's Screenshot method. If the
 * reply names a file URI, that file is copied to the target. Otherwise awaitPortalScreenshot polls
 * the folder, and newScreenshotIn compares each listing against the snapshot's names and start
 * time. The snapshot must be taken before the call, or a picture saved quickly would count as
 * already present and never be found.
 */
#include <algorithm>
#include <filesystem>
#include <thread>

#include "cli/internal/cmd/screenshot/capture.h"
#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/filetime.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/process.h"

// The desktop's screenshot portal. It either names the saved picture in its reply, or works
// on its own and saves the picture in the user's screenshot folder, which is then watched.
namespace cmd::screenshot {

namespace {

namespace fs = std::filesystem;

// The same bus name and object path are used by the reachability probe and by the Screenshot call.
constexpr const char* kPortalDest = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

bool portalReachable() {
  // Without gdbus, the portal counts as unavailable, and takeScreenshot moves on to the next tool.
  if (!platform::findProgram("gdbus")) {
    return false;
  }
  // Both output streams are discarded; only whether introspection failed matters.
  auto probe = platform::runProgram({.argv = {"gdbus", "introspect", "--session", "--dest",
                                              kPortalDest, "--object-path", kPortalPath},
                                     .out = platform::Output::Discard,
                                     .err = platform::Output::Discard});
  return !probe.error;
}

std::string envOrEmpty(const char* name) {
  return platform::environmentVariable(name).value_or("");
}

std::string screenshotFolder() {
  // XDG_PICTURES_DIR takes precedence; otherwise the folder is Pictures under HOME, and in both
  // cases Screenshots is appended.
  std::string pictures = envOrEmpty("XDG_PICTURES_DIR");
  if (pictures.empty()) {
    pictures = platform::utf8FromPath(platform::pathFromUtf8(envOrEmpty("HOME")) / "Pictures");
  }
  return platform::utf8FromPath(platform::pathFromUtf8(pictures) / "Screenshots");
}

bool hasPNGSuffix(const std::string& name) {
  // A name shorter than four characters cannot hold ".png", and substr would misbehave on it.
  if (name.size() < 4) {
    return false;
  }
  std::string suffix = name.substr(name.size() - 4);
  // Lowercasing lets ".PNG" and ".Png" match; the unsigned char cast keeps tolower defined for
  // bytes above 127.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return suffix == ".png";
}

}  // namespace

Capture capturePortal(const std::string& target, CaptureMode mode, std::ostream& console) {
  if (!portalReachable()) {
    return {};
  }
  const std::string folder = screenshotFolder();
  // Taken before the portal call, so that anything the portal saves afterwards counts as new.
  FolderSnapshot before = snapshotFolder(folder);
  // Only Full asks for a non-interactive capture; Area and Window both get "{'interactive':
  // <true>}" and leave the choice to the portal's own interface.
  std::string options =
      std::string("{'interactive': <") + (mode == CaptureMode::Full ? "false" : "true") + ">}";
  // The empty argument fills the method's first parameter, ahead of the options dictionary.
  auto call = platform::runProgram(
      {.argv = {"gdbus", "call", "--session", "--dest", kPortalDest, "--object-path", kPortalPath,
                "--method", "org.freedesktop.portal.Screenshot.Screenshot", "", options},
       .out = platform::Output::Capture});
  // A failed call is final: the method is still available, so no other screenshot tool is tried.
  if (call.error) {
    return {true, "GNOME screenshot portal failed: " + *call.error};
  }
  // When the reply names the saved file directly, no folder polling is needed.
  if (auto path = portalFilePath(call.value)) {
    return {true, copyFile(*path, target)};
  }
  // Flushed so that the prompt appears before the polling loop blocks for up to its full timeout.
  console << "Select area in the screenshot tool...\n" << std::flush;
  return {true, awaitPortalScreenshot(folder, before, target, PortalPolling{})};
}

std::optional<std::string> portalFilePath(std::string_view output) {
  constexpr std::string_view kScheme = "file://";
  size_t start = output.find(kScheme);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = output.substr(start + kScheme.size());
  return std::string(rest.substr(0, rest.find_first_of("'\")\n")));
}

FolderSnapshot snapshotFolder(const std::string& folder) {
  FolderSnapshot snapshot;
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable folder from throwing; the loop just
  // stops, leaving a smaller snapshot.
  for (fs::directory_iterator it(platform::pathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    snapshot.names.insert(platform::utf8FromPath(it->path().filename()));
  }
  // The start time is read after the listing; files count as new only if modified at or after it.
  snapshot.start = platform::fileTimeNow();
  return snapshot;
}

std::optional<std::string> newScreenshotIn(const std::string& folder,
                                           const FolderSnapshot& before) {
  std::optional<std::string> newest;
  std::error_code ec;
  for (fs::directory_iterator it(platform::pathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = platform::utf8FromPath(it->path().filename());
    std::error_code timeError;
    auto modified = it->last_write_time(timeError);
    // An entry counts only if it is absent from the snapshot, has a PNG suffix, has a readable
    // modification time and is not older than the start.
    if (before.names.count(name) || !hasPNGSuffix(name) || timeError || modified < before.start) {
      continue;
    }
    // The newest file is chosen by greatest name, not by time: of new files "a.png" and "b.png",
    // "b.png" wins.
    if (!newest || name > *newest) {
      newest = name;
    }
  }
  if (!newest) {
    return std::nullopt;
  }
  // The bare file name is joined back onto the folder to give a full path for copying.
  return platform::utf8FromPath(platform::pathFromUtf8(folder) / platform::pathFromUtf8(*newest));
}

std::optional<std::string> awaitPortalScreenshot(const std::string& folder,
                                                 const FolderSnapshot& before,
                                                 const std::string& target,
                                                 const PortalPolling& polling) {
  // With the defaults, this is 120 looks 500 ms apart, about a minute in all; the first look comes
  // only after one interval.
  for (int look = 0; look < polling.looks; ++look) {
    std::this_thread::sleep_for(polling.interval);
    if (auto saved = newScreenshotIn(folder, before)) {
      // The first new picture found is copied, and the copy's error, if any, becomes the result.
      return copyFile(*saved, target);
    }
  }
  return "screenshot timed out — no file was saved";
}

}  // namespace cmd::screenshot
