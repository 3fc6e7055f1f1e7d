/*
 * Adds the alias add, list and rm commands, each reading or changing the aliases kept in the local
 * configuration, with the messages built by cmd::account.
 */
#include "cli/internal/cmd/account/aliases.h"
#include "cli/internal/cmd/cmd.h"
#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

namespace {

std::optional<std::string> addAlias(const Deps& deps, command::Command&,
                                    const std::vector<std::string>& args) {
  // The name is lower-cased before the check and the save, as aliasRefusal expects, so "Ana" and
  // "ana" name one alias; rm lowers its name the same way to find it.
  const std::string name = text::lowerUnicode(args[0]);
  // The email is stored as typed, without lowering.
  const std::string& email = args[1];
  if (auto refusal = account::aliasRefusal(name, email)) {
    fail(*refusal);
  }
  if (auto err = config::SetAlias(name, email, deps.config())) {
    fail(*err);
  }
  deps.out << account::aliasSavedLine(name, email);
  return std::nullopt;
}

std::optional<std::string> listAliases(const Deps& deps, command::Command&,
                                       const std::vector<std::string>&) {
  deps.out << account::formatAliasList(deps.config().record().Aliases, deps.width());
  return std::nullopt;
}

std::optional<std::string> removeAlias(const Deps& deps, command::Command&,
                                       const std::vector<std::string>& args) {
  const std::string name = text::lowerUnicode(args[0]);
  auto [found, err] = config::RemoveAlias(name, deps.config());
  // A failed save is reported before the not-found case is looked at.
  if (err) {
    fail(*err);
  }
  if (!found) {
    fail("Alias not found: " + name);
  }
  deps.out << ui::SuccessStyle.render("Removed alias:") << " " << name << "\n";
  return std::nullopt;
}

}  // namespace

void addAliasCommands(command::Command& root, const Deps& deps) {
  auto& alias = root.addCommand("alias", "Manage email aliases");
  auto& add = alias.addCommand("add [name] [email]", "Add an email alias");
  // exactArgs(2) is what guarantees that args[0] and args[1] exist in addAlias.
  add.args = command::exactArgs(2);
  add.run = withDeps(deps, addAlias);
  alias.addCommand("list", "List email aliases").run = withDeps(deps, listAliases);
  auto& rm = alias.addCommand("rm [name]", "Remove an email alias");
  rm.args = command::exactArgs(1);
  rm.completeArgs = completeAliasNames(deps);
  rm.run = withDeps(deps, removeAlias);
}

}  // namespace cmd
