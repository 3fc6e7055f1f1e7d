// Writes the manual page and the shell completion scripts of `task` into a folder, from the
// command tree the program itself runs, at build time: task.1, task.bash, _task, task.fish.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/internal/buildinfo.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/command/manpage.h"

namespace {

// Fixed text of the manual page around the command tree: this build's version, a summary
// paragraph, and extra sections given as title and body pairs.
const command::ManPageInfo kPageInfo{
    std::string(buildinfo::Version()),
    "task is a console client for a hosted task-management service: one-shot commands, a "
    "full-screen board (task board, or task alone), an MCP server for AI assistants (task "
    "serve), self-update and shell completion.\n"
    "Run task login first; task help COMMAND shows the help of one command.",
    {
        {"Files",
         "~/.config/varnow/config.json\n"
         "    The account's email, API key and handle, email aliases and the last\n"
         "    update check (readable by the user only)."},
        {"Environment",
         "NO_COLOR, CLICOLOR, CLICOLOR_FORCE\n"
         "    Whether output is coloured.\n"
         "XDG_PICTURES_DIR\n"
         "    Its Screenshots folder is where task screenshot finds the desktop\n"
         "    portal's pictures (else ~/Pictures/Screenshots)."},
    },
};

// Writes the text byte for byte, replacing any existing file, and returns false after a message on
// stderr when opening, writing or closing failed.
bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer first, so the check below also catches a failure of the last write.
  out.close();
  if (!out) {
    std::fprintf(stderr, "taskdocs: cannot write %s\n", path.c_str());
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: taskdocs OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Never freed, so the dependencies stay valid for as long as the command tree built from them is
  // used.
  static const cmd::Deps& deps = *new cmd::Deps(cmd::realDeps());
  auto root = cmd::newRootCommand(deps);
  // The builtins are added to the tree before generation, so the page and the scripts are produced
  // from the tree that includes them.
  command::installBuiltins(*root, std::cout);
  bool ok = writeFile(dir + "/" + root->name() + ".1", command::manPage(*root, kPageInfo));
  // Each shell's file name is derived from the root's name: for a root named task they are
  // task.bash, _task and task.fish.
  const std::pair<const char*, std::string> scripts[] = {{"bash", root->name() + ".bash"},
                                                         {"zsh", "_" + root->name()},
                                                         {"fish", root->name() + ".fish"}};
  for (const auto& [shell, name] : scripts) {
    // writeFile is called before the && so one failed file does not stop the others from being
    // written; ok only remembers that some write failed.
    ok = writeFile(dir + "/" + name, *command::completionScript(*root, shell)) && ok;
  }
  return ok ? 0 : 1;
}
