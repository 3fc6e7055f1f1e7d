#include "cli/internal/cmd/attach.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/transferprogress.h"
#include "cli/internal/mediatype/mediatype.h"
#include "cli/internal/net/http.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/inputfile.h"
#include "cli/internal/platform/localnames.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

using api::json;
using Error = std::optional<std::string>;

constexpr std::chrono::seconds kUploadTimeLimit{300};

// The body of the PUT: the open file from its start, exactly `size` bytes.
net::BodySource fileSource(platform::InputFile& file, const std::string& path, int64_t size,
                           platform::FsError* readError, const TransferWatch& watch) {
  auto left = std::make_shared<int64_t>(size);
  return [&file, path, size, left, readError, &watch](char* buf, size_t room) -> long {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), *left));
    if (want == 0) {
      return 0;
    }
    long n = file.read(buf, want, readError);
    if (n == 0) {
      *readError = fmt::format("read {}: the file became shorter while it was uploaded", path);
      return -1;
    }
    if (n > 0) {
      *left -= n;
      if (watch.moved) {
        watch.moved(size - *left, size);
      }
    }
    return n;
  };
}

// Sends the file's bytes to the ticket's URL.
Error putFile(const net::Transport& storage, const std::string& url, const std::string& contentType,
              platform::InputFile& file, const std::string& path, int64_t size,
              const TransferWatch& watch) {
  platform::FsError readError;
  net::Request req;
  req.method = "PUT";
  req.url = url;
  req.headers = {{"Content-Type", contentType}};
  req.source = fileSource(file, path, size, &readError, watch);
  req.sourceLength = size;
  req.timeout = kUploadTimeLimit;
  req.cancelled = watch.cancelled;
  net::Response resp = storage.send(req);
  if (watch.ended) {
    watch.ended();
  }
  if (resp.failure == net::Failure::Prepare) {
    return "failed to create upload request: " + resp.errorText;
  }
  if (resp.status == 0 || resp.failure == net::Failure::Aborted) {
    return "upload failed: " + (readError ? *readError : resp.errorText);
  }
  if (resp.status != 200) {
    return fmt::format("upload failed (HTTP {}): {}", resp.status, resp.body);
  }
  return std::nullopt;
}

Error attachList(const Deps& deps, const api::Client& client, const std::string& taskId) {
  auto res = client.Call(api::actions::kFileList, {{"task_id", taskId}});
  if (!res.ok()) {
    return res.message();
  }
  json reply = api::AsMap(api::printable(res.value));
  auto files = api::AsSlice(reply.contains("files") ? reply["files"] : json());
  if (files.empty()) {
    deps.out << "No attachments.\n";
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> rows;
  for (const json& file : files) {
    rows.push_back(
        {api::str(file, "file_id"), api::str(file, "filename"),
         formatBytes(taskmodel::wholeNumber(file.contains("size") ? file["size"] : json())),
         api::str(file, "content_type")});
  }
  deps.out << ui::RenderTable({"ID", "Filename", "Size", "Type"}, rows, {}, deps.width());
  return std::nullopt;
}

// Whether a relative path names a file right in the current directory.
bool staysInCurrentDirectory(const std::string& name) {
  const std::filesystem::path element = platform::pathFromUtf8(name);
  const std::filesystem::path target = std::filesystem::path(".") / element;
  return target.parent_path() == "." && target.filename() == element;
}

// Where a download lands when no --out is given: the reply's name without any directory, made
// a plain file name of this system, in the current directory. Names that would point
// elsewhere are refused.
std::optional<std::string> downloadName(const std::string& filename, std::string* error) {
  std::string name = platform::localFileName(lastPathElement(filename));
  if (name.empty() || name == "." || name == ".." || !staysInCurrentDirectory(name)) {
    *error = fmt::format(
        "cannot save the download under the name \"{}\"; choose a file name with --out", filename);
    return std::nullopt;
  }
  return name;
}

// The uploader chose the name, so a download without --out never takes the place of a hidden
// file already there (a shell's start-up file, a folder's environment file).
Error refuseReplacingHiddenFile(const std::string& name) {
  std::error_code ec;
  if (!name.starts_with('.') ||
      !std::filesystem::exists(std::filesystem::symlink_status(platform::pathFromUtf8(name), ec))) {
    return std::nullopt;
  }
  return fmt::format(
      "will not replace the existing file \"{}\" with the download; choose a file name with --out",
      name);
}

Error attachGet(const Deps& deps, const api::Client& client, const std::string& taskId,
                const std::string& fileId, const std::string& out) {
  auto res = client.Call(api::actions::kFileURL, {{"task_id", taskId}, {"file_id", fileId}});
  if (!res.ok()) {
    return res.message();
  }
  std::string url = api::str(res.value, "url");
  std::string filename = api::str(res.value, "filename");
  if (url.empty()) {
    return "no download URL returned";
  }
  deps.out << "Downloading " << text::sanitizeLine(filename) << "...\n" << std::flush;
  std::string target = out;
  if (target.empty()) {
    std::string error;
    auto name = downloadName(filename, &error);
    if (!name) {
      return error;
    }
    if (Error refused = refuseReplacingHiddenFile(*name)) {
      return refused;
    }
    target = *name;
  }
  Download download =
      downloadFile(*deps.transport(), url, target, 0666, {}, terminalProgress(deps));
  if (download.error) {
    return download.error;
  }
  deps.out << ui::successLine(
      fmt::format("Downloaded: {} ({})", target, formatBytes(download.bytes)));
  return std::nullopt;
}

Error attachRemove(const Deps& deps, const api::Client& client, const std::string& taskId,
                   const std::string& fileId) {
  auto res = client.Call(api::actions::kFileDelete, {{"task_id", taskId}, {"file_id", fileId}});
  if (!res.ok()) {
    return res.message();
  }
  deps.out << ui::successLine("Deleted file: " + fileId);
  return std::nullopt;
}

Error runAttach(const Deps& deps, command::Command& c, const std::vector<std::string>& args) {
  auto client = deps.newClient();
  const std::string& taskId = args[0];
  if (c.getBool("list")) {
    return attachList(deps, client, taskId);
  }
  if (auto fileId = c.getString("get"); !fileId.empty()) {
    return attachGet(deps, client, taskId, fileId, c.getString("out"));
  }
  if (auto fileId = c.getString("rm"); !fileId.empty()) {
    return attachRemove(deps, client, taskId, fileId);
  }
  if (args.size() < 2) {
    fail("Usage: task attach <task_id> <file_path>");
  }
  return attachUpload(client, *deps.transport(), taskId, args[1], deps.out, {},
                      terminalProgress(deps));
}

}  // namespace

std::optional<std::string> attachUpload(const api::Client& client, const net::Transport& storage,
                                        const std::string& taskId, const std::string& path,
                                        std::ostream& console, const UploadPolicy& policy,
                                        const TransferWatch& watch) {
  if (policy.localFilesOnly && platform::leavesLocalFiles(path)) {
    return "cannot upload from a network or device path";
  }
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
  if (!policy.configFile.empty() && file.isSameFileAs(policy.configFile)) {
    return "cannot upload the configuration file: it holds the API key";
  }
  const std::string name = platform::utf8FromPath(platform::pathFromUtf8(path).filename());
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
  if (uploadURL.empty()) {
    return "no upload URL returned";
  }
  if (Error err = putFile(storage, uploadURL, contentType, file, path, size, watch)) {
    return err;
  }
  // Whoever cancelled wants no attachment: the stored bytes stay unconfirmed.
  if (watch.cancelled && watch.cancelled()) {
    return "upload cancelled";
  }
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

std::string formatBytes(int64_t n) {
  if (n < 1024) {
    return fmt::format("{} B", n);
  }
  int64_t div = 1024;
  int exp = 0;
  for (int64_t q = n / 1024; q >= 1024; q /= 1024) {
    div *= 1024;
    ++exp;
  }
  return fmt::format("{:.1f} {}B", static_cast<double>(n) / static_cast<double>(div),
                     "KMGTPE"[exp]);
}

Download downloadFile(const net::Transport& storage, const std::string& url,
                      const std::string& target, unsigned mode, const DownloadLimits& limits,
                      const TransferWatch& watch) {
  Download result;
  // The target is created only once the storage has answered 200, so a refused or unreachable
  // URL is reported as such whatever the target is.
  std::optional<platform::FileReplacement> file;
  std::optional<std::string> createError;
  auto openTarget = [&] {
    if (file || createError) {
      return !createError;
    }
    std::error_code ec;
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
  req.timeout = std::chrono::milliseconds(0);
  req.connectTimeout = limits.connect;
  req.stallTimeout = limits.stall;
  req.sink = [&](const char* data, size_t size) {
    if (!openTarget()) {
      return false;
    }
    writeError = file->write(data, size);
    result.bytes += static_cast<int64_t>(size);
    return !writeError;
  };
  req.progress = watch.moved;
  req.cancelled = watch.cancelled;
  net::Response resp = storage.send(req);
  if (watch.ended) {
    watch.ended();
  }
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

std::string lastPathElement(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

void addAttachCommand(command::Command& root, const Deps& deps) {
  auto& attach =
      root.addCommand("attach <task_id> [file_path]", "Manage file attachments on a task");
  attach.longHelp =
      "Upload, list, download, or remove file attachments on a task.\n\n"
      "  task attach <task_id> <file>          Upload a file\n"
      "  task attach <task_id> --list          List attachments\n"
      "  task attach <task_id> --get <file_id> Download a file\n"
      "  task attach <task_id> --rm <file_id>  Remove a file";
  attach.args = command::minimumNArgs(1);
  attach.boolFlag("list", 0, "List attachments for the task");
  attach.stringFlag("get", 0, "", "Download a file by file ID");
  attach.stringFlag("out", 0, "", "Output path for download (default: current dir)");
  attach.stringFlag("rm", 0, "", "Remove a file by file ID");
  attach.run = withDeps(deps, runAttach);
}

}  // namespace cmd
