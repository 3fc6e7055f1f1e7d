#include <chrono>
#include <cstdlib>
#include <iostream>

#include "cli/internal/api/actions.h"
#include "cli/internal/api/client.h"
#include "cli/internal/cmd/account/handle.h"
#include "cli/internal/cmd/board/board.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/release/installgate.h"
#include "cli/internal/cmd/release/updatecheck.h"
#include "cli/internal/config/config.h"
#include "cli/internal/platform/brokenpipe.h"
#include "cli/internal/platform/environment.h"
#include "cli/internal/platform/forcedend.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

// Asks the signed-in user for a handle until the service accepts one.
void promptForHandle(const Deps& deps, const api::Client& client) {
  deps.err << "\nWelcome! You need to set your handle to continue.\n"
              "This is how team members will find and assign tasks to you.\n\n";
  const std::string handle = account::askHandleUntilAccepted(
      client,
      {deps.in, deps.err, [&deps](std::string_view message) { deps.err << message << "\n"; },
       "a handle is required to continue; run the command again to choose one"});
  // The service has the handle; unsaved here, it is only fetched again by a later command.
  (void)config::SetHandle(handle, deps.config());
  deps.err << "Handle set: @" << handle << "\n\n";
}

void onboardHandle(const Deps& deps) {
  const config::Config& cfg = deps.config().record();
  if (cfg.Email.empty() || !cfg.Handle.empty()) {
    return;
  }
  auto client = deps.newClient();
  auto me = client.Call(api::actions::kUserMe);
  if (me.ok()) {
    auto handle = api::str(api::AsMap(me.value), "handle");
    if (!handle.empty()) {
      // Unsaved, the handle is only fetched again by a later command.
      (void)config::SetHandle(handle, deps.config());
      return;
    }
  }
  promptForHandle(deps, client);
}

void preRun(const Deps& deps, command::Command& c) {
  if (!c.marks.count(kSkipsUpdateCheck)) {
    release::checkForUpdates(deps);
  }
  if (!c.marks.count(kSkipsOnboarding)) {
    reportingFailure(deps, [&deps] { onboardHandle(deps); });
  }
}

std::optional<std::string> openBoard(const Deps& deps, command::Command&,
                                     const std::vector<std::string>&) {
  if (auto err = board::run(deps, "", false)) {
    fail(*err);
  }
  return std::nullopt;
}

}  // namespace

void fail(std::string_view message) {
  throw Failure{std::string(message)};
}

void skipsPreRun(command::Command& c) {
  c.marks.insert(kSkipsUpdateCheck);
  c.marks.insert(kSkipsOnboarding);
}

std::unique_ptr<command::Command> newRootCommand(const Deps& deps) {
  auto root = std::make_unique<command::Command>("task", "CLI for managing personal tasks");
  // The board opens at once: its own update check runs in the background.
  root->marks.insert(kSkipsUpdateCheck);
  root->run = withDeps(deps, openBoard);
  root->persistentPreRun = [&deps](command::Command& c, const std::vector<std::string>&) {
    preRun(deps, c);
  };
  root->persistentPostRun = [&deps](command::Command&, const std::vector<std::string>&) {
    release::printUpdateNotice(deps);
  };
  addTaskCommands(*root, deps);
  addBoardCommand(*root, deps);
  addLoginCommands(*root, deps);
  addAccountCommands(*root, deps);
  addProfileCommands(*root, deps);
  addAliasCommands(*root, deps);
  addProjectCommands(*root, deps);
  addAttachCommand(*root, deps);
  addScreenshotCommand(*root, deps);
  addServeCommand(*root, deps);
  addCompletionCommand(*root, deps);
  addVersionCommands(*root, deps);
  addAdminCommands(*root, deps);
  command::installBuiltins(*root, deps.out);
  root->findChild("help")->marks.insert(kSkipsOnboarding);
  skipsPreRun(*root->findChild("__complete"));
  return root;
}

void Execute(int argc, char** argv) {
  platform::failWritesToClosedPipes();
  // Closing the console window ends the process some five seconds later at most: renames in
  // progress are waited for until a little before then, and none starts afterwards.
  platform::atForcedEnd([] { release::installGate().close(std::chrono::seconds(4)); });
  int status = 1;
  // Nothing unexpected ends the process without a word: it becomes the command's error.
  try {
    // The one place the real things are made; everything below is handed them. Never
    // destroyed: work the board abandons on quitting may still use them while the process exits.
    static const Deps& deps = *new Deps(realDeps());
    auto root = newRootCommand(deps);
    const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
    status = command::execute(*root, args, deps.out, deps.err);
  } catch (const Failure& failure) {
    ui::Error(failure.message);
  } catch (const config::HomeUnknown& e) {
    // Unstyled: it may come before anything else has been decided.
    std::cerr << "Error: " << e.what() << "\n";
  } catch (const std::exception& e) {
    ui::Error(e.what());
  } catch (...) {
    ui::Error("unexpected failure");
  }
  // An update the board started in the background finishes replacing the executable before
  // the process ends; none starts afterwards.
  release::installGate().close();
  status = ui::finishOutput(status);
  if (status != 0) {
    std::exit(status);
  }
}

}  // namespace cmd
