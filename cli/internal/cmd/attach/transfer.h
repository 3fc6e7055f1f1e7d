#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/internal/api/client.h"
#include "cli/internal/net/http.h"
#include "cli/internal/outcome/outcome.h"

// Moving attachments between local files and the storage URLs the service hands out. Shared
// by the attach and screenshot commands and the MCP file tools: nothing here ends the
// process; failures come back as their message.
namespace cmd::attach {

// Which local files an upload may read. The command line takes what its user names; the MCP
// server acts on requests that anyone's text may have shaped.
struct UploadPolicy {
  // Regular files only: a FIFO or a device could hold the caller for ever.
  bool regularFilesOnly = false;
  // The configuration file, which holds the API key: never sent, by whatever path it is
  // named. Empty to allow it.
  std::string configFile;
  // Files on this machine's disks only: opening a network path makes the system connect to
  // its host and offer the user's credentials; a device path may open anything.
  bool localFilesOnly = false;
};

// What a transfer of a file's bytes tells its caller along the way, and how the caller stops
// it. Every member may be left empty.
struct TransferWatch {
  // Bytes moved so far and the total (-1 when unknown), after each piece.
  std::function<void(int64_t done, int64_t total)> moved;
  // The bytes have stopped moving, whatever the outcome; called once, after the last `moved`.
  std::function<void()> ended;
  // Asked while the bytes move: true aborts the transfer.
  std::function<bool()> cancelled;
};

// Uploads the file at `path` to the task: asks the service for an upload ticket, streams the
// file to the ticket's URL with one PUT through `storage`, then confirms the upload. Writes the
// progress line and the success line to `console`; `watch` follows the PUT. A file the policy
// refuses is refused before anything is sent.
std::optional<std::string> attachUpload(const api::Client& client, const net::Transport& storage,
                                        const std::string& taskId, const std::string& path,
                                        std::ostream& console, const UploadPolicy& policy = {},
                                        const TransferWatch& watch = {});

// A byte count for people: "1023 B", "1.5 KB", "5.0 GB" (units of 1024).
std::string formatBytes(int64_t n);

// A download has no time limit as a whole, but a dead connection must not hold it for ever.
struct DownloadLimits {
  std::chrono::milliseconds connect{30000};  // to make the connection
  std::chrono::milliseconds stall{60000};    // with nothing received
};

// Fetches `url` (no credentials) through `storage` into the file `target`, created with `mode`
// (before the process's file-creation mask), with `watch` following the body. The file is
// replaced only once the whole body has arrived; on any failure, a cancellation included, it
// is left as it was.
outcome::Result<int64_t> downloadFile(const net::Transport& storage, const std::string& url,
                                      const std::string& target, unsigned mode,
                                      const DownloadLimits& limits = {},
                                      const TransferWatch& watch = {});

// The text after the last slash or backslash of a name (the whole text when it has neither).
std::string lastPathElement(const std::string& name);

}  // namespace cmd::attach
