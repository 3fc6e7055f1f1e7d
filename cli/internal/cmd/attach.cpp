#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addAttachCommand(command::Command& root) {
  auto& attach =
      root.addCommand("attach <task_id> [file_path]", "Manage file attachments on a task");
  attach.longHelp =
      "Upload, list, download, or remove file attachments on a task.\n\n"
      "  task attach <task_id> <file>          Upload a file\n"
      "  task attach <task_id> --list          List attachments\n"
      "  task attach <task_id> --get <file_id> Download a file\n"
      "  task attach <task_id> --rm <file_id>  Remove a file";
  attach.args = command::MinimumNArgs(1);
  attach.run = notBuilt;
}

}  // namespace cmd
