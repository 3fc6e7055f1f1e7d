#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

// Releases: the manifest, the version of this build, and installing a newer release.
namespace cmd {

struct binaryInfo {
  std::string sha256;
  std::string url;
};

struct versionInfo {
  std::string version;
  std::map<std::string, binaryInfo> binaries;
  std::string sha256;
  std::string url;
};

// The running client's version.
std::string Version();

// Decodes a manifest body; nullopt when it is not one.
std::optional<versionInfo> decodeManifest(const std::string& body);
// GETs and decodes the release manifest within the time limit; nullopt on any failure.
std::optional<versionInfo> fetchManifest(std::chrono::milliseconds timeout);

// Installs the newest release silently. On success `message` is the "Auto-updated: ..." line
// (empty when there was nothing to do); otherwise `error` says what failed.
struct SelfUpdateResult {
  std::string message;
  std::optional<std::string> error;
};
SelfUpdateResult selfUpdate();

}  // namespace cmd
