#pragma once

#include <optional>
#include <string>

#include "cli/internal/cmd/deps.h"

// The daily release check run before ordinary commands, and the notice it leaves for after
// them.
namespace cmd::release {

// The newest release as far as the check can tell: the cached answer while it is less than a
// day old, otherwise the manifest's (fetched within 3 seconds and cached); nullopt when the
// manifest was due and could not be had.
std::optional<std::string> latestRelease(const Deps& deps);

// Reads the cached answer, or fetches the manifest once a day, and keeps the notice when a
// newer release exists.
void checkForUpdates(const Deps& deps);
// Prints the kept notice, if any, on deps.err.
void printUpdateNotice(const Deps& deps);

}  // namespace cmd::release
