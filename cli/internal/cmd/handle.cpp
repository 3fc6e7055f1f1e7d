/*
 * Normalizes a typed handle into the form sent to the service and builds the confirmation line
 * printed once a handle is set.
 */
#include "cli/internal/cmd/handle.h"

#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

std::string normalizeHandle(std::string_view typed) {
  std::string handle = text::lowerUnicode(text::trimSpace(typed));
  // Only one '@' is dropped, so "@@ana" becomes "@ana".
  if (!handle.empty() && handle.front() == '@')
    handle.erase(0, 1);
  return handle;
}

std::string handleSetLine(const std::string& handle) {
  return ui::SuccessStyle.Render("Handle set:") + " @" + handle + "\n";
}

}  // namespace cmd
