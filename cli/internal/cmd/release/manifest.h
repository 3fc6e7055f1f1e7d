#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/net/http.h"

// The release manifest: what the newest release is and where each platform's build lies.
namespace cmd::release {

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

// Decodes a manifest body; nullopt when it is not one.
std::optional<versionInfo> decodeManifest(const std::string& body);
// The same, saying in `why` what is wrong with a body that is not a manifest.
std::optional<versionInfo> decodeManifest(const std::string& body, std::string* why);
// GETs and decodes the release manifest within the time limit; nullopt on any failure.
std::optional<versionInfo> fetchManifest(const net::Transport& transport,
                                         std::chrono::milliseconds timeout);

// A fetched manifest, or why there is none: `error` is the transport's text when no reply
// came, or the decoder's when the body is not a manifest (`decodeFailed`).
struct ManifestReply {
  std::optional<versionInfo> manifest;
  std::string error;
  bool decodeFailed = false;
};
ManifestReply requestManifest(const net::Transport& transport, std::chrono::milliseconds timeout);

// Whether the cached answer of the last manifest fetch (Unix seconds; 0 = never) is more than
// a day old at `now`, so that the manifest is fetched again.
bool manifestCheckDue(int64_t lastCheck, int64_t now);

// The release a build for `platform` installs: the manifest's entry for that key, else the
// manifest's own url and sha256 when its url is set; nullopt when there is none.
std::optional<binaryInfo> chooseRelease(const versionInfo& manifest, std::string_view platform);

}  // namespace cmd::release
