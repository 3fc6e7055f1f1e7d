#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

// Capturing the screen with the desktop's own screenshot programs.
namespace cmd::screenshot {

enum class CaptureMode { Area, Full, Window };

// Full wins over window; neither means area selection.
CaptureMode captureMode(bool full, bool window);
// "task-screenshot-20250301-142305.png" for that local time.
std::string screenshotFileName(const std::tm& local);

// Whether a capture method's program is installed and, when it is, how the capture went.
// An available method's result is final: no other method is tried after it.
struct Capture {
  bool available = false;
  std::optional<std::string> error;
};

// Tries the capture methods in their order of preference until one is available; writes
// the picture to `target`. A method that waits for the user says so on `console`.
std::optional<std::string> takeScreenshot(const std::string& target, CaptureMode mode,
                                          std::ostream& console);
// Copies a picture a tool left elsewhere to the target.
std::optional<std::string> copyFile(const std::string& source, const std::string& target);

// --- The desktop's screenshot portal, reached through gdbus ---

Capture capturePortal(const std::string& target, CaptureMode mode, std::ostream& console);

// The path of the first file URI in the portal's reply (up to a quote, a closing parenthesis
// or a line break; percent escapes kept as they are); nullopt when there is none.
std::optional<std::string> portalFilePath(std::string_view output);

// The portal's screenshot folder as it was before the capture.
struct FolderSnapshot {
  std::set<std::string> names;
  std::filesystem::file_time_type start;
};
FolderSnapshot snapshotFolder(const std::string& folder);
// The newest picture saved in the folder since the snapshot: among the entries that are new,
// end in ".png" (any case) and were modified since the start, the greatest name.
std::optional<std::string> newScreenshotIn(const std::string& folder, const FolderSnapshot& before);

struct PortalPolling {
  int looks = 120;
  std::chrono::milliseconds interval{500};  // waited before each look
};
// Waits for the portal to save a new picture in the folder and copies it to the target.
std::optional<std::string> awaitPortalScreenshot(const std::string& folder,
                                                 const FolderSnapshot& before,
                                                 const std::string& target,
                                                 const PortalPolling& polling);

}  // namespace cmd::screenshot
