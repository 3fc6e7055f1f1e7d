/*
 * Uploads a local file to a task and downloads a storage URL into a local file, with two small
 * text helpers. attachUpload checks the file against the policy and opens it, asks the service for
 * a ticket, streams the bytes through putFile (whose body is pulled chunk by chunk from
 * fileSource), then confirms with a second call that echoes the ticket's fields. downloadFile
 * hands the GET body to a sink that creates a FileReplacement on the first chunk, and commits it
 * only when nothing failed. Both transfers call watch.ended once send returns, before the outcome
 * is judged.
 */
#include "cli/internal/cmd/attach/transfer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/net/http.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/localnames.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/ui/styles.h"

namespace cmd::attach {

namespace {

using api::json;

// The whole PUT must finish within five minutes; downloads use the connect and stall limits of
// DownloadLimits instead.
constexpr std::chrono::seconds kUploadTimeLimit{300};

// The body of the PUT: the open file from its start, exactly `size` bytes.
net::BodySource fileSource(platform::InputFile& file, const std::string& path, int64_t size,
                           platform::FsError* readError, const TransferWatch& watch) {
  // The count of bytes still to send sits behind a shared_ptr so that every copy of the callback
  // counts down one value.
  auto left = std::make_shared<int64_t>(size);
  // file and watch are captured by reference, so they must outlive every call of the callback;
  // that holds while send runs inside putFile.
  return [&file, path, size, left, readError, &watch](char* buf, size_t room) -> long {
    // Never asks for more than is left of the stat size, so a file that grew meanwhile is sent
    // only up to `size` bytes; with room 16384 and 1000 left it reads 1000.
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), *left));
    // All `size` bytes are sent: a zero return ends the body.
    if (want == 0) {
      return 0;
    }
    // A read error is written into *readError by read, and a negative n is returned as it came.
    long n = file.read(buf, want, readError);
    // End of file before `size` bytes means the file shrank; the message set here is what putFile
    // reports instead of the transport's text.
    if (n == 0) {
      *readError = fmt::format("read {}: the file became shorter while it was uploaded", path);
      return -1;
    }
    if (n > 0) {
      *left -= n;
      // Reports the running total against the fixed size: after chunks of 1000 and 500 of a
      // 4000-byte file, moved gets (1500, 4000).
      if (watch.moved) {
        watch.moved(size - *left, size);
      }
    }
    return n;
  };
}

// Sends the file's bytes to the ticket's URL.
outcome::Error putFile(const net::Transport& storage, const std::string& url,
                       const std::string& contentType, platform::InputFile& file,
                       const std::string& path, int64_t size, const TransferWatch& watch) {
  // Filled from inside the body callback while send runs, and read only after it returns.
  platform::FsError readError;
  net::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers = {{"Content-Type", contentType}};
  req.source = fileSource(file, path, size, &readError, watch);
  // The declared length matches what fileSource yields, since it stops at exactly `size` bytes.
  req.sourceLength = size;
  req.timeout = kUploadTimeLimit;
  req.cancelled = watch.cancelled;
  net::Response resp = storage.send(req);
  // Called before any outcome is checked, so a progress line is ended on success and failure
  // alike.
  if (watch.ended) {
    watch.ended();
  }
  if (resp.failure == net::Failure::Prepare) {
    return "failed to create upload request: " + resp.errorText;
  }
  // Status 0 means no HTTP answer arrived; a read error from fileSource explains that better than
  // the transport's text.
  if (resp.status == 0 || resp.failure == net::Failure::Aborted) {
    return "upload failed: " + (readError ? *readError : resp.errorText);
  }
  // Only 200 counts as stored; any other status, such as 403, is reported with the storage's body.
  if (resp.status != 200) {
    return fmt::format("upload failed (HTTP {}): {}", resp.status, resp.body);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> attachUpload(const api::Client& client, const net::Transport& storage,
                                        const std::string& taskId, const std::string& path,
                                        std::ostream& console, const UploadPolicy& policy,
                                        const TransferWatch& watch) {
  // Tested on the path before the file is opened, because opening such a path is itself what this
  // policy avoids.
  if (policy.localFilesOnly && platform::leavesLocalFiles(path)) {
    return "cannot upload from a network or device path";
  }
  // The checks below work on this open file, and the same open file is what the PUT reads.
  platform::InputFile file(path);
  if (file.openError()) {
    return "cannot open file: " + *file.openError();
  }
  platform::FileInfo info;
  if (platform::FsError err = file.stat(&info)) {
    return "cannot stat file: " + *err;
  }
  if (info.isDirectory) {
    return "cannot upload a directory";
  }
  if (policy.regularFilesOnly && !info.isRegular) {
    return "cannot upload anything but a regular file";
  }
  // Compares the open file with the configuration file rather than comparing path texts, so
  // another name for it is refused too.
  if (!policy.configFile.empty() && file.isSameFileAs(policy.configFile)) {
    return "cannot upload the configuration file: it holds the API key";
  }
  // Only the last element of the path goes to the service as the filename.
  const std::string name = platform::utf8FromPath(platform::pathFromUtf8(path).filename());
  // The stat size is both the size declared to the service and the exact count of bytes sent.
  const int64_t size = info.size;
  console << fmt::format("Uploading {} ({})...\n", name, formatBytes(size)) << std::flush;

  auto ticket =
      client.Call(api::actions::kFileUpload, {{"task_id", taskId},
                                              {"filename", name},
                                              {"size", size},
                                              {"content_type", mediatype::typeForName(name)}});
  if (!ticket.ok()) {
    return ticket.message();
  }
  json reply = api::AsMap(ticket.value);
  std::string uploadURL = api::str(reply, "upload_url");
  std::string fileId = api::str(reply, "file_id");
  std::string storageKey = api::str(reply, "s3_key");
  std::string contentType = api::str(reply, "content_type");
  // Only the upload URL is required; an empty file id or storage key is passed to the confirmation
  // as it is.
  if (uploadURL.empty()) {
    return "no upload URL returned";
  }
  if (outcome::Error err = putFile(storage, uploadURL, contentType, file, path, size, watch)) {
    return err;
  }
  // Whoever cancelled wants no attachment: the stored bytes stay unconfirmed.
  if (watch.cancelled && watch.cancelled()) {
    return "upload cancelled";
  }
  // The confirmation sends the content type the service returned, not the one guessed from the
  // name.
  auto confirmed = client.Call(api::actions::kFileConfirm, {{"task_id", taskId},
                                                            {"file_id", fileId},
                                                            {"filename", name},
                                                            {"size", size},
                                                            {"content_type", contentType},
                                                            {"s3_key", storageKey}});
  if (!confirmed.ok()) {
    return "upload succeeded but confirmation failed: " + confirmed.message();
  }
  console << ui::successLine(fmt::format("Uploaded: {} ({})", name, fileId)) << std::flush;
  return std::nullopt;
}

// Divides by the largest power of 1024 that leaves a quotient under 1024: 1536 gives "1.5 KB"; for
// 5368709120 the loop runs twice (div 1073741824, exp 2), giving "5.0 GB".
std::string formatBytes(int64_t n) {
  if (n < 1024) {
    return fmt::format("{} B", n);
  }
  int64_t div = 1024;
  int exp = 0;
  // Even for the largest int64_t the loop runs at most five times, so exp stays within "KMGTPE".
  for (int64_t q = n / 1024; q >= 1024; q /= 1024) {
    div *= 1024;
    ++exp;
  }
  return fmt::format("{:.1f} {}B", static_cast<double>(n) / static_cast<double>(div),
                     "KMGTPE"[exp]);
}

outcome::Result<int64_t> downloadFile(const net::Transport& storage, const std::string& url,
                                      const std::string& target, unsigned mode,
                                      const DownloadLimits& limits, const TransferWatch& watch) {
  // result.value adds up the bytes handed to the sink and is returned even when an error is set.
  outcome::Result<int64_t> result;
  // The target is created only once the storage has answered 200, so a refused or unreachable
  // URL is reported as such whatever the target is.
  std::optional<platform::FileReplacement> file;
  std::optional<std::string> createError;
  // Only one real attempt is made: later calls return the remembered outcome. The sink calls it on
  // the first chunk, and the final checks call it again for a body that never reached the sink.
  auto openTarget = [&] {
    if (file || createError) {
      return !createError;
    }
    std::error_code ec;
    // A directory at the target gets its own message instead of whatever the replacement would
    // report.
    if (std::filesystem::is_directory(platform::pathFromUtf8(target), ec)) {
      createError = fmt::format("cannot create file: open {}: is a directory", target);
      return false;
    }
    file.emplace(target, mode);
    if (file->openError()) {
      createError = "cannot create file: " + *file->openError();
    }
    return !createError;
  };
  platform::FsError writeError;
  net::Request req;
  req.method = "GET";
  req.url = url;
  // Zero leaves the download without a total limit; connectTimeout and stallTimeout bound a dead
  // connection.
  req.timeout = std::chrono::milliseconds(0);
  req.connectTimeout = limits.connect;
  req.stallTimeout = limits.stall;
  // A false return stops the transfer; a create or write failure is kept for the report below.
  req.sink = [&](const char* data, size_t size) {
    if (!openTarget()) {
      return false;
    }
    writeError = file->write(data, size);
    result.value += static_cast<int64_t>(size);
    return !writeError;
  };
  // The transport calls moved directly, so it supplies both counts.
  req.progress = watch.moved;
  req.cancelled = watch.cancelled;
  net::Response resp = storage.send(req);
  if (watch.ended) {
    watch.ended();
  }
  // The HTTP status is checked first, so a refused URL is reported as such whatever happened to
  // the target; a write error is preferred over the transport's text.
  if (resp.status != 0 && resp.status != 200) {
    result.error = fmt::format("download failed (HTTP {})", resp.status);
  } else if (createError) {
    result.error = *createError;
  } else if (resp.failure != net::Failure::None) {
    result.error = "download failed: " + (writeError ? *writeError : resp.errorText);
  } else if (!openTarget()) {
    result.error = *createError;
  } else if (platform::FsError err = file->commit()) {
    result.error = "download failed: " + *err;
  }
  return result;
}

// "dir/sub\\a.txt" gives "a.txt"; a name ending in a separator gives "".
std::string lastPathElement(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace cmd::attach
