/*
 * Turns typed handles into the form the service takes, and keeps asking for one until the service
 * accepts it.
 */
#include "cli/internal/cmd/account/handle.h"

#include "cli/internal/api/actions.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/cmd/prompt.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/text/sanitize.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/ui/styles.h"

namespace cmd::account {

std::string normalizeHandle(std::string_view typed) {
  // Example: "  @Ana " is trimmed to "@Ana", lowered to "@ana" and loses its '@' to give "ana";
  // "@@ana" loses only one and gives "@ana".
  std::string handle = text::lowerUnicode(text::trimSpace(typed));
  if (!handle.empty() && handle.front() == '@') {
    handle.erase(0, 1);
  }
  return handle;
}

std::string handleSetLine(const std::string& handle) {
  return ui::SuccessStyle.render("Handle set:") + " @" + handle + "\n";
}

std::string askHandleUntilAccepted(const api::Client& client, const HandlePrompt& prompt) {
  for (;;) {
    prompt.out << "@" << std::flush;
    auto line = readLine(prompt.in);
    if (!line) {
      // Ends the half-written prompt line before the failure is reported.
      prompt.out << "\n";
      fail(prompt.endOfInput);
    }
    std::string handle = normalizeHandle(*line);
    if (handle.empty()) {
      prompt.complain("Handle is required");
      continue;
    }
    auto res = client.Call(api::actions::kUserSetHandle, {{"handle", handle}});
    if (res.ok()) {
      return handle;
    }
    // A refused handle is asked for again, with the service's reason passed through sanitizeLine
    // before it is shown.
    prompt.complain(text::sanitizeLine(res.message()));  // the service's words
  }
}

}  // namespace cmd::account
