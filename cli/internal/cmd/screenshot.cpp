#include "cli/internal/cmd/cmd.h"

namespace cmd {

void addScreenshotCommand(command::Command& root) {
  auto& shot =
      root.addCommand("screenshot <task_id>", "Capture a screenshot and attach it to a task");
  shot.longHelp =
      "Take a screenshot and upload it directly as an attachment to a task.\n\n"
      "By default, opens interactive area selection. Use --full for full screen or --window for "
      "the active window.\n\n"
      "Supports: GNOME Screenshot (native portal), gnome-screenshot, scrot, grim+slurp (Wayland), "
      "spectacle (KDE), import (ImageMagick).";
  shot.args = command::ExactArgs(1);
  shot.run = notBuilt;
}

}  // namespace cmd
