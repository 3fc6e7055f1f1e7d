#include <chrono>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/attach/transfer.h"
#include "cli/internal/cmd/serve/tools.h"
#include "cli/internal/config/config.h"
#include "cli/internal/platform/localnames.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/platform/tempfile.h"
#include "cli/internal/ui/progress.h"

namespace cmd::serve {

namespace {

constexpr unsigned kOwnerOnly = 0600;
constexpr std::chrono::milliseconds kProgressInterval{250};

// What a request may upload: it may have been shaped by text from anyone (a task's
// description, a web page), so never a file that could hold a worker for ever, nor the
// configuration with the API key, nor anything on another machine.
attach::UploadPolicy requestedUploads() {
  return {.regularFilesOnly = true, .configFile = config::configFile(), .localFilesOnly = true};
}

using mcp::stringParam;

const char* const kNeedFileId = "task_id and file_id are required";

mcp::Parameter taskIdParam() {
  return stringParam("task_id", "Task ID").required();
}

// get_file_url, download_file and delete_file: a task and one of its files.
mcp::Tool fileTool(const std::string& name, const std::string& description,
                   const std::string& fileIdDescription) {
  return mcp::Tool(name, description,
                   {taskIdParam(), stringParam("file_id", fileIdDescription).required()});
}

json fileRef(const std::string& taskId, const std::string& fileId) {
  return {{"task_id", taskId}, {"file_id", fileId}};
}

// A client that waits on a long transfer hears how far it has got (which also keeps its own
// time limit from running out), a few times a second; a cancelled call aborts the transfer.
attach::TransferWatch callWatch(const mcp::CallContext& call, const std::string& verb) {
  attach::TransferWatch watch;
  watch.cancelled = [&call] { return call.cancelled(); };
  if (!call.wantsProgress()) {
    return watch;
  }
  using Clock = ui::TransferMeter::Clock;
  auto meter = std::make_shared<ui::TransferMeter>(Clock::now(), kProgressInterval);
  watch.moved = [&call, meter, verb](int64_t done, int64_t total) {
    if (!meter->sample(done, Clock::now(), total > 0 && done >= total)) {
      return;
    }
    if (total > 0) {
      call.progress(
          static_cast<double>(done), static_cast<double>(total),
          fmt::format("{} {} of {}", verb, attach::formatBytes(done), attach::formatBytes(total)));
    } else {
      call.progress(static_cast<double>(done), std::nullopt,
                    fmt::format("{} {}", verb, attach::formatBytes(done)));
    }
  };
  return watch;
}

// Fetches the file behind the storage URL into the temporary directory.
mcp::CallResult download(const Deps& deps, const std::string& taskId, const std::string& fileId,
                         const mcp::CallContext& call) {
  api::Result link = deps.newClient().Call(api::actions::kFileURL, fileRef(taskId, fileId));
  if (!link.ok()) {
    return mcp::errorResult(link.message());
  }
  std::string url = api::str(link.value, "url");
  std::string filename = api::str(link.value, "filename");
  if (url.empty()) {
    return mcp::errorResult("no download URL returned");
  }
  std::string target = downloadTarget(platform::tempDir(), taskId, filename);
  // The body goes to a fresh file of its own that replaces the target only when complete,
  // so two downloads of one attachment never write into the same file. The temporary
  // directory is shared: only the owner may read it.
  outcome::Result<int64_t> fetched =
      downloadFile(*deps.transport(), url, target, kOwnerOnly, {}, callWatch(call, "Downloaded"));
  if (fetched.error) {
    return mcp::errorResult(*fetched.error);
  }
  return mcp::textResult(fmt::format("Downloaded to: {}\nFilename: {}\nSize: {}", target, filename,
                                     attach::formatBytes(fetched.value)));
}

}  // namespace

std::string listFilesText(const std::vector<json>& files) {
  return linesOr(files, "No attachments.", [](const json& file) {
    return fmt::format("{} | {} | {}", api::str(file, "file_id"), api::str(file, "filename"),
                       api::str(file, "content_type"));
  });
}

std::string downloadTarget(const std::string& tempDir, const std::string& taskId,
                           const std::string& filename) {
  std::string name = platform::localFileName(fmt::format(
      "task-{}-{}", attach::lastPathElement(taskId), attach::lastPathElement(filename)));
  return platform::utf8FromPath(platform::pathFromUtf8(tempDir) / platform::pathFromUtf8(name));
}

MCPTool mcpListFiles(const Deps& deps) {
  mcp::Tool tool("list_files", "List file attachments for a task", {taskIdParam()});
  return checkedTool(std::move(tool), [&deps](const auto& required, const ToolArgs&) {
    return callAction(
        deps, api::actions::kFileList, {{"task_id", required[0]}},
        [](const json& reply) { return listFilesText(api::AsSlice(api::field(reply, "files"))); });
  });
}

MCPTool mcpUploadFile(const Deps& deps) {
  mcp::Tool tool(
      "upload_file", "Upload a file attachment to a task. Provide the absolute file path on disk.",
      {taskIdParam(), stringParam("file_path", "Absolute path to the file on disk").required()});
  return checkedCall(
      std::move(tool),
      [&deps](const auto& required, const ToolArgs&, const mcp::CallContext& call) {
        const std::string& taskId = required[0];
        const std::string& path = required[1];
        // Standard output carries protocol messages only: the upload's lines go to stderr.
        if (auto error =
                attach::attachUpload(deps.newClient(), *deps.transport(), taskId, path, deps.err,
                                     requestedUploads(), callWatch(call, "Uploaded"))) {
          return mcp::errorResult(*error);
        }
        return mcp::textResult(fmt::format("Uploaded {} to task {}", path, taskId));
      },
      "task_id and file_path are required");
}

MCPTool mcpGetFileURL(const Deps& deps) {
  mcp::Tool tool = fileTool("get_file_url",
                            "Get a temporary presigned download URL for a file attachment. The "
                            "URL is valid for a few minutes.",
                            "File ID");
  return checkedTool(
      std::move(tool),
      [&deps](const auto& required, const ToolArgs&) {
        return callAction(deps, api::actions::kFileURL, fileRef(required[0], required[1]),
                          [](const json& reply) {
                            return fmt::format("URL: {}\nFilename: {}", api::str(reply, "url"),
                                               api::str(reply, "filename"));
                          });
      },
      kNeedFileId);
}

MCPTool mcpDownloadFile(const Deps& deps) {
  mcp::Tool tool = fileTool("download_file",
                            "Download a file attachment to a local temp directory. Returns the "
                            "local file path so you can read/view it. Useful for viewing images "
                            "and documents attached to tasks.",
                            "File ID");
  return checkedCall(
      std::move(tool),
      [&deps](const auto& required, const ToolArgs&, const mcp::CallContext& call) {
        return download(deps, required[0], required[1], call);
      },
      kNeedFileId);
}

MCPTool mcpDeleteFile(const Deps& deps) {
  mcp::Tool tool =
      fileTool("delete_file", "Delete a file attachment from a task", "File ID to delete");
  return checkedTool(
      std::move(tool),
      [&deps](const auto& required, const ToolArgs&) {
        const std::string& taskId = required[0];
        const std::string& fileId = required[1];
        return callAction(deps, api::actions::kFileDelete, fileRef(taskId, fileId),
                          [taskId, fileId](const json&) {
                            return fmt::format("Deleted file {} from task {}", fileId, taskId);
                          });
      },
      kNeedFileId);
}

}  // namespace cmd::serve
