#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/internal/command/command.h"

// The `task` command tree: one source file per command family.
namespace cmd {

// Runs the command tree on the process arguments; ends the process with status 1 when it
// reports an error.
void Execute(int argc, char** argv);

// Builds the whole tree (root command, hooks, every family).
std::unique_ptr<command::Command> newRootCommand();

// Families, each adding its commands to the root.
void addTaskCommands(command::Command& root);       // task.cpp
void addLoginCommands(command::Command& root);      // login.cpp: login, logout, whoami
void addAccountCommands(command::Command& root);    // account.cpp
void addProfileCommands(command::Command& root);    // profile.cpp
void addAliasCommands(command::Command& root);      // alias.cpp
void addProjectCommands(command::Command& root);    // project.cpp
void addBoardCommand(command::Command& root);       // board.cpp
void addServeCommand(command::Command& root);       // serve.cpp
void addAttachCommand(command::Command& root);      // attach.cpp
void addScreenshotCommand(command::Command& root);  // screenshot.cpp
void addVersionCommands(command::Command& root);    // version.cpp: version, update
void addCompletionCommand(command::Command& root);  // completion.cpp
void addAdminCommands(command::Command& root);      // admin.cpp

// Runs the full-screen board until the user quits; returns a failure to run, if any.
std::optional<std::string> runBoard(const std::string& project, bool mine);

// Prints the error line and ends the command with status 1.
[[noreturn]] void fail(std::string_view message);

// Writes the prompt, a space and "[y/N] " on standard output and reads one line; true only
// when its first word is exactly "y" or "Y".
bool confirm(const std::string& prompt);

// Reads one line from standard input (the one reader every prompt shares); nullopt at the
// end of input.
std::optional<std::string> readLine();

// Argument candidates for shell completion (completion.cpp). Each prints nothing, never
// fails, and returns directive "no file completion".
command::Completion completeTaskIDs(command::Command&, const std::vector<std::string>&,
                                    const std::string&);
command::Completion completePendingTaskIDs(command::Command&, const std::vector<std::string>&,
                                           const std::string&);
command::Completion completeActiveTaskIDs(command::Command&, const std::vector<std::string>&,
                                          const std::string&);
command::Completion completeProjectAliases(command::Command&, const std::vector<std::string>&,
                                           const std::string&);
command::Completion completeProjectMembers(command::Command&, const std::vector<std::string>&,
                                           const std::string&);
command::Completion completeProjectInvites(command::Command&, const std::vector<std::string>&,
                                           const std::string&);
command::Completion completeAssigneeEmail(command::Command&, const std::vector<std::string>&,
                                          const std::string&);
command::Completion completeAliasNames(command::Command&, const std::vector<std::string>&,
                                       const std::string&);
command::Completion completePriority(command::Command&, const std::vector<std::string>&,
                                     const std::string&);
// Completes the n-th positional argument with the n-th function; nothing (and no file names)
// past the last one.
command::CompleteFunc completeByPosition(std::vector<command::CompleteFunc> perArgument);

}  // namespace cmd
