#pragma once

#include <string>

// File names and paths that come from others (the service, a request to the MCP server), as
// this system would read them.
namespace platform {

// `name`, one path element, made a plain file name that this system creates as it is written
// in the folder it is created in; empty when nothing usable is left. Unchanged on POSIX, where
// any name without a slash is one.
std::string localFileName(const std::string& name);

// Whether opening `path` could reach something other than a file on this machine's disks: a
// network share (whose host would be offered the user's credentials) or a device. Never on
// POSIX, where such things are files under a local path.
bool leavesLocalFiles(const std::string& path);

}  // namespace platform
