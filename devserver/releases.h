#pragma once

#include <string>

#include "devserver/options.h"

// Releases of the client, as a static release host serves them: every file of the releases
// directory (the manifest version.json, its signature, a folder made by scripts/release) under
// /task/latest/, and the executables published here at /task/releases/<version>/<name>.
namespace devserver {

struct PublishedRelease {
  std::string version;
  std::string url;
  std::string sha256;
};

// Options::releases, or <dataDir>/releases
std::string releasesDir(const Options& options);

// Copies the executable at `file` into the releases directory under `version` and makes the
// manifest name it as the newest release for this machine's platform key, with the SHA-256
// of the copy and a URL on this server's own origin (https://<host>:<port>/). Throws
// std::runtime_error when the version is unfit for a path or a file cannot be read or written.
PublishedRelease publishRelease(const Options& options, const std::string& version,
                                const std::string& file);

}  // namespace devserver
