/*
 * Implements task attach. runAttach picks one action from the flags, and each action makes a
 * file.* call to the service and prints the outcome; when a call fails, the service's message is
 * returned as the error. A download without --out takes its local name from the name the service
 * reports, refusing names that would leave the current directory or replace an existing hidden
 * file. Uploads and downloads report progress through attach::terminalProgress.
 */
#include "cli/internal/cmd/attach/transfer.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/attach/progress.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/localnames.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

using api::json;

// The reply passes through printable before anything is shown, and any entry of files that is not
// an object is dropped; a missing or empty list prints "No attachments." instead.
outcome::Error attachList(const Deps& deps, const api::Client& client, const std::string& taskId) {
  auto res = client.Call(api::actions::kFileList, {{"task_id", taskId}});
  if (!res.ok()) {
    return res.message();
  }
  json reply = api::AsMap(api::printable(res.value));
  auto files = api::AsSlice(api::field(reply, "files"));
  if (files.empty()) {
    deps.out << "No attachments.\n";
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> rows;
  for (const json& file : files) {
    rows.push_back({api::str(file, "file_id"), api::str(file, "filename"),
                    attach::formatBytes(taskmodel::wholeNumber(api::field(file, "size"))),
                    api::str(file, "content_type")});
  }
  deps.out << ui::RenderTable({"ID", "Filename", "Size", "Type"}, rows, {}, deps.width());
  return std::nullopt;
}

// Whether a relative path names a file right in the current directory.
bool staysInCurrentDirectory(const std::string& name) {
  const std::filesystem::path element = platform::pathFromUtf8(name);
  const std::filesystem::path target = std::filesystem::path(".") / element;
  // Joining the name to "." and splitting it again shows whether it is one plain element:
  // "notes.txt" gives parent "." and the same file name, while "a/b" gives parent "./a" and is
  // refused.
  return target.parent_path() == "." && target.filename() == element;
}

// Where a download lands when no --out is given: the reply's name without any directory, made
// a plain file name of this system, in the current directory. Names that would point
// elsewhere are refused.
std::optional<std::string> downloadName(const std::string& filename, std::string* error) {
  std::string name = platform::localFileName(attach::lastPathElement(filename));
  // "." and ".." each pass the directory test as single elements but name directories, so they are
  // refused explicitly, as is an empty name.
  if (name.empty() || name == "." || name == ".." || !staysInCurrentDirectory(name)) {
    *error = fmt::format(
        "cannot save the download under the name \"{}\"; choose a file name with --out", filename);
    return std::nullopt;
  }
  return name;
}

// The uploader chose the name, so a download without --out never takes the place of a hidden
// file already there (a shell's start-up file, a folder's environment file).
outcome::Error refuseReplacingHiddenFile(const std::string& name) {
  std::error_code ec;
  // symlink_status looks at the name itself, so a symbolic link there counts as existing even when
  // it points nowhere; names not starting with '.' are never checked here.
  if (!name.starts_with('.') ||
      !std::filesystem::exists(std::filesystem::symlink_status(platform::pathFromUtf8(name), ec))) {
    return std::nullopt;
  }
  return fmt::format(
      "will not replace the existing file \"{}\" with the download; choose a file name with --out",
      name);
}

outcome::Error attachGet(const Deps& deps, const api::Client& client, const std::string& taskId,
                         const std::string& fileId, const std::string& out) {
  auto res = client.Call(api::actions::kFileURL, {{"task_id", taskId}, {"file_id", fileId}});
  if (!res.ok()) {
    return res.message();
  }
  // Both fields are read from the raw reply; the file name is sanitized only where it is printed.
  std::string url = api::str(res.value, "url");
  std::string filename = api::str(res.value, "filename");
  if (url.empty()) {
    return "no download URL returned";
  }
  deps.out << "Downloading " << text::sanitizeLine(filename) << "...\n" << std::flush;
  // A path given with --out is used exactly as given, skipping both name checks below.
  std::string target = out;
  if (target.empty()) {
    std::string error;
    auto name = downloadName(filename, &error);
    if (!name) {
      return error;
    }
    if (outcome::Error refused = refuseReplacingHiddenFile(*name)) {
      return refused;
    }
    target = *name;
  }
  outcome::Result<int64_t> download = attach::downloadFile(*deps.transport(), url, target, 0666, {},
                                                           attach::terminalProgress(deps));
  if (download.error) {
    return download.error;
  }
  // The size shown is the byte count the download reports in download.value, formatted by
  // formatBytes.
  deps.out << ui::successLine(
      fmt::format("Downloaded: {} ({})", target, attach::formatBytes(download.value)));
  return std::nullopt;
}

outcome::Error attachRemove(const Deps& deps, const api::Client& client, const std::string& taskId,
                            const std::string& fileId) {
  auto res = client.Call(api::actions::kFileDelete, {{"task_id", taskId}, {"file_id", fileId}});
  if (!res.ok()) {
    return res.message();
  }
  deps.out << ui::successLine("Deleted file: " + fileId);
  return std::nullopt;
}

outcome::Error runAttach(const Deps& deps, command::Command& c,
                         const std::vector<std::string>& args) {
  auto client = deps.newClient();
  const std::string& taskId = args[0];
  // Flags are tried in the order list, get, rm, so with --list set any --get or --rm is ignored;
  // an upload happens only when none of the three is set.
  if (c.getBool("list")) {
    return attachList(deps, client, taskId);
  }
  if (auto fileId = c.getString("get"); !fileId.empty()) {
    return attachGet(deps, client, taskId, fileId, c.getString("out"));
  }
  if (auto fileId = c.getString("rm"); !fileId.empty()) {
    return attachRemove(deps, client, taskId, fileId);
  }
  // minimumNArgs(1) only guarantees the task id, so the file path an upload needs is checked here.
  if (args.size() < 2) {
    fail("Usage: task attach <task_id> <file_path>");
  }
  return attach::attachUpload(client, *deps.transport(), taskId, args[1], deps.out, {},
                              attach::terminalProgress(deps));
}

}  // namespace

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
