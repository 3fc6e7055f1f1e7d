#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
// The same, saying in `why` what is wrong with a body that is not a manifest.
std::optional<versionInfo> decodeManifest(const std::string& body, std::string* why);
// GETs and decodes the release manifest within the time limit; nullopt on any failure.
std::optional<versionInfo> fetchManifest(std::chrono::milliseconds timeout);

// A fetched manifest, or why there is none: `error` is the transport's text when no reply
// came, or the decoder's when the body is not a manifest (`decodeFailed`).
struct ManifestReply {
  std::optional<versionInfo> manifest;
  std::string error;
  bool decodeFailed = false;
};
ManifestReply requestManifest(std::chrono::milliseconds timeout);

// Whether the cached answer of the last manifest fetch (Unix seconds; 0 = never) is more than
// a day old at `now`, so that the manifest is fetched again.
bool manifestCheckDue(int64_t lastCheck, int64_t now);

// The release a build for `platform` installs: the manifest's entry for that key, else the
// manifest's own url and sha256 when its url is set; nullopt when there is none.
std::optional<binaryInfo> chooseRelease(const versionInfo& manifest, std::string_view platform);

// The download's progress line for `received` of `total` bytes (total > 0): a carriage
// return, a bar of 30 cells, the sizes in MB and the percentage.
std::string progressLine(int64_t received, int64_t total);

// Installs the newest release silently. On success `message` is the "Auto-updated: ..." line
// (empty when there was nothing to do); otherwise `error` says what failed.
struct SelfUpdateResult {
  std::string message;
  std::optional<std::string> error;
};
SelfUpdateResult selfUpdate();

}  // namespace cmd
