#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/cmd/deps.h"
#include "cli/internal/command/command.h"

// The `task` command tree: one source file per command family.
namespace cmd {

// Marks (command::Command::marks) by which a command skips a step of the root's pre-run
// hook: the daily update check, and asking a signed-in user without a handle for one.
inline constexpr const char* kSkipsUpdateCheck = "skips-update-check";
inline constexpr const char* kSkipsOnboarding = "skips-onboarding";
// Both marks.
void skipsPreRun(command::Command& c);

// Runs the command tree on the process arguments; ends the process with status 1 when it
// reports an error.
void Execute(int argc, char** argv);

// Builds the whole tree (root command, hooks, every family) around `deps`, which must outlive
// it.
std::unique_ptr<command::Command> newRootCommand(const Deps& deps);

// Families, each adding its commands to the root.
void addTaskCommands(command::Command& root, const Deps& deps);  // task.cpp
void addLoginCommands(command::Command& root,
                      const Deps& deps);  // login.cpp: login, logout, whoami
void addAccountCommands(command::Command& root, const Deps& deps);    // account.cpp
void addProfileCommands(command::Command& root, const Deps& deps);    // profile.cpp
void addAliasCommands(command::Command& root, const Deps& deps);      // alias.cpp
void addProjectCommands(command::Command& root, const Deps& deps);    // project.cpp
void addBoardCommand(command::Command& root, const Deps& deps);       // board.cpp
void addServeCommand(command::Command& root, const Deps& deps);       // serve.cpp
void addAttachCommand(command::Command& root, const Deps& deps);      // attach.cpp
void addScreenshotCommand(command::Command& root, const Deps& deps);  // screenshot.cpp
void addVersionCommands(command::Command& root, const Deps& deps);  // version.cpp: version, update
void addCompletionCommand(command::Command& root, const Deps& deps);  // completion.cpp
void addAdminCommands(command::Command& root, const Deps& deps);      // admin.cpp

// Ends the command with this error message: status 1, the message printed as an error line
// (reportingFailure).
[[noreturn]] void fail(std::string_view message);

// Argument candidates for shell completion (completion.cpp), each asking the service through
// `deps`. Each prints nothing, never fails, and returns directive "no file completion".
command::CompleteFunc completeTaskIDs(const Deps& deps);
command::CompleteFunc completePendingTaskIDs(const Deps& deps);
command::CompleteFunc completeActiveTaskIDs(const Deps& deps);
command::CompleteFunc completeProjectAliases(const Deps& deps);
command::CompleteFunc completeProjectMembers(const Deps& deps);
command::CompleteFunc completeProjectInvites(const Deps& deps);
command::CompleteFunc completeAssigneeEmail(const Deps& deps);
command::CompleteFunc completeAliasNames(const Deps& deps);
command::CompleteFunc completePriority();
// Completes the n-th positional argument with the n-th function; nothing (and no file names)
// past the last one.
command::CompleteFunc completeByPosition(std::vector<command::CompleteFunc> perArgument);

}  // namespace cmd
