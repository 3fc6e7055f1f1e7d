/*
 * Registers "profile", which prints the signed-in user's handle and email, and "profile set",
 * which sends a new handle to the service and then saves it in the local config. Both require a
 * signed-in session and skip onboarding.
 */
#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/account/handle.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/cmd/session.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

std::optional<std::string> showProfile(const Deps& deps, command::Command&,
                                       const std::vector<std::string>&) {
  // Both came from the service and are kept exactly as it gave them.
  const auto& cfg = requireSignedIn(deps);
  // Handle and email go through sanitizeLine before printing; an unset handle prints a hint in its
  // place.
  deps.out << "Handle: "
           << (cfg.Handle.empty()
                   ? ui::DimStyle.render("not set \xE2\x80\x94 run: task profile set <name>")
                   : ui::InfoStyle.render("@" + text::sanitizeLine(cfg.Handle)))
           << "\n";
  deps.out << "Email:  " << text::sanitizeLine(cfg.Email) << "\n";
  return std::nullopt;
}

std::optional<std::string> setHandle(const Deps& deps, command::Command&,
                                     const std::vector<std::string>& args) {
  requireSignedIn(deps);
  // The argument, or with none the prompted answer, is trimmed, lower-cased and loses one leading
  // '@'.
  std::string handle = account::normalizeHandle(args.empty() ? answer(deps, "Handle: @") : args[0]);
  if (handle.empty()) {
    fail("Handle is required");
  }
  // The service is asked first, so a handle it rejects is never saved locally.
  callOrFail(deps, api::actions::kUserSetHandle, {{"handle", handle}});
  if (auto err = config::SetHandle(handle, deps.config())) {
    fail("Failed to save handle: " + *err);
  }
  deps.out << account::handleSetLine(handle);
  return std::nullopt;
}

}  // namespace

void addProfileCommands(command::Command& root, const Deps& deps) {
  auto& profile = root.addCommand("profile", "Show your profile (handle and email)");
  profile.run = withDeps(deps, showProfile);
  auto& set = profile.addCommand("set [handle]", "Set your global handle (e.g. @tovi)");
  // With no argument the handle is prompted for.
  set.args = command::maximumNArgs(1);
  set.run = withDeps(deps, setHandle);
  // The handle is what these show and set: asking for it first would be in the way.
  profile.marks.insert(kSkipsOnboarding);
  set.marks.insert(kSkipsOnboarding);
}

}  // namespace cmd
