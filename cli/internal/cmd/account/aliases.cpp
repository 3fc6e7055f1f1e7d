/*
 * Checks, confirms and lists the email aliases that task alias stores, styling its output with the
 * shared ui styles.
 */
#include "cli/internal/cmd/account/aliases.h"

#include <vector>

#include "cli/internal/taskmodel/fields.h"
#include "cli/internal/ui/styles.h"

namespace cmd::account {

std::optional<std::string> aliasRefusal(const std::string& name, const std::string& email) {
  // The name is checked before the email, so a name containing '@' is refused as a name even when
  // the email is bad too.
  if (name.find('@') != std::string::npos) {
    return "Alias name cannot contain '@'";
  }
  // "none" unassigns a task, so it can never stand for a person.
  if (taskmodel::asksToClear("assignee", name)) {
    return "'none' is reserved (used to unassign)";
  }
  // The email is only checked for an '@': "ana@" is accepted, while "ana.example" is refused.
  if (email.find('@') == std::string::npos) {
    return "Invalid email: " + email;
  }
  return std::nullopt;
}

std::string aliasSavedLine(const std::string& name, const std::string& email) {
  return ui::SuccessStyle.render("Alias saved:") + " " + ui::InfoStyle.render(name) +
         " \xE2\x86\x92 " + email + "\n";
}

std::string formatAliasList(const std::map<std::string, std::string>& aliases, int width) {
  // An empty map gets one dim line instead of a table.
  if (aliases.empty()) {
    return ui::DimStyle.render("No aliases configured.") + "\n";
  }
  // The map's order is byte order of the names.
  std::vector<std::vector<std::string>> rows;
  for (const auto& [name, email] : aliases) {
    rows.push_back({ui::InfoStyle.render(name), email});
  }
  return ui::RenderTable({"Alias", "Email"}, rows, {}, width);
}

}  // namespace cmd::account
