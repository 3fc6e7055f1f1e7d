/*
 * Implements the command tree: adding children and flags, reading parsed flag values, finding
 * commands and flags by name, and the detail helpers that help and completion share. Children are
 * owned through unique_ptr, and each child points to its parent, which `commandPath` walks up.
 * Every lookup is a linear scan that returns the first match, so a duplicate name hides the ones
 * declared after it. The help flag is never stored on a command; `helpFlag` builds it fresh on
 * each call.
 */
#include "cli/internal/command/command.h"

#include <algorithm>
#include <stdexcept>

#include "cli/internal/command/internal.h"

namespace command {

namespace {

// Reading an undeclared flag is a mistake in the program, not in the user's input.
const Flag& declaredFlag(const Command& cmd, const std::string& name) {
  for (const auto& flag : cmd.flags()) {
    if (flag.name == name) {
      return flag;
    }
  }
  // Reached only when no flag matches; getString, getBool, getStringList and changed all throw
  // this way.
  throw std::logic_error("no flag --" + name + " on " + cmd.commandPath());
}

}  // namespace

Command::Command(std::string use, std::string shortHelp)
    : use(std::move(use)), shortHelp(std::move(shortHelp)) {}

Command& Command::addCommand(std::string use, std::string shortHelp) {
  // The unique_ptr keeps each child at a fixed address, so the returned reference and the parent_
  // pointers stay valid as siblings are added.
  children_.push_back(std::make_unique<Command>(std::move(use), std::move(shortHelp)));
  children_.back()->parent_ = this;
  return *children_.back();
}

Flag& Command::stringFlag(const std::string& name, char shorthand, const std::string& defaultValue,
                          const std::string& usage) {
  // emplace_back on the deque returns a reference that stays valid as more flags are declared, so
  // callers may keep it.
  return flags_.emplace_back(
      detail::newFlag(name, shorthand, FlagKind::String, defaultValue, usage));
}

Flag& Command::boolFlag(const std::string& name, char shorthand, const std::string& usage) {
  // A bool flag starts as the text "false"; getBool compares the value with "true" exactly.
  return flags_.emplace_back(detail::newFlag(name, shorthand, FlagKind::Bool, "false", usage));
}

Flag& Command::stringListFlag(const std::string& name, char shorthand, const std::string& usage) {
  // A list flag starts with no values, and its default text is empty.
  return flags_.emplace_back(detail::newFlag(name, shorthand, FlagKind::StringList, "", usage));
}

void Command::flagCompletion(const std::string& name, CompleteFunc fn) {
  // Unlike the getters this uses findFlag, but an unknown name still throws.
  Flag* flag = findFlag(name);
  if (!flag) {
    throw std::logic_error("no flag --" + name + " on " + commandPath());
  }
  flag->complete = std::move(fn);
}

std::string Command::getString(const std::string& name) const {
  return declaredFlag(*this, name).value;
}

bool Command::getBool(const std::string& name) const {
  return declaredFlag(*this, name).value == "true";
}

std::vector<std::string> Command::getStringList(const std::string& name) const {
  return declaredFlag(*this, name).values;
}

bool Command::changed(const std::string& name) const {
  return declaredFlag(*this, name).changed;
}

std::string Command::name() const {
  // The name is the first word of use: "show [task_id]" gives "show", and a use without a space is
  // the whole name.
  return use.substr(0, use.find(' '));
}

std::string Command::commandPath() const {
  // Recurses up to the root: a child "add" of "project" under root "task" gives "task project
  // add".
  return parent_ ? parent_->commandPath() + " " + name() : name();
}

Command* Command::findChild(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name() == name) {
      return child.get();
    }
  }
  return nullptr;
}

Flag* Command::findFlag(const std::string& name) {
  for (auto& flag : flags_) {
    if (flag.name == name) {
      return &flag;
    }
  }
  return nullptr;
}

Flag* Command::findShorthand(char c) {
  // 0 means no shorthand, so it must not match the flags that have none.
  if (c == 0) {
    return nullptr;
  }
  for (auto& flag : flags_) {
    if (flag.shorthand == c) {
      return &flag;
    }
  }
  return nullptr;
}

namespace detail {

Flag newFlag(const std::string& name, char shorthand, FlagKind kind,
             const std::string& defaultValue, const std::string& usage) {
  Flag flag;
  flag.name = name;
  flag.shorthand = shorthand;
  flag.kind = kind;
  flag.defaultValue = defaultValue;
  flag.usage = usage;
  // value starts as the default, so a getter reads the default when the flag was never given;
  // changed stays false.
  flag.value = defaultValue;
  return flag;
}

Flag helpFlag(const Command& cmd) {
  // A declared -h wins, and the help flag then has only its long form.
  const bool hTaken = std::any_of(cmd.flags().begin(), cmd.flags().end(),
                                  [](const Flag& flag) { return flag.shorthand == 'h'; });
  return newFlag("help", hTaken ? '\0' : 'h', FlagKind::Bool, "false", "help for " + cmd.name());
}

std::vector<const Flag*> sortedFlags(const Command& cmd, const Flag& help) {
  // The help flag is sorted in among the others; stable_sort keeps declaration order for equal
  // names.
  std::vector<const Flag*> flags{&help};
  for (const auto& flag : cmd.flags()) {
    flags.push_back(&flag);
  }
  std::stable_sort(flags.begin(), flags.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });
  return flags;
}

std::vector<const Command*> visibleChildren(const Command& cmd) {
  std::vector<const Command*> children;
  for (const auto& child : cmd.commands()) {
    // Hidden commands such as `__complete` stay out of listings and completion candidates.
    if (!child->hidden) {
      children.push_back(child.get());
    }
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return children;
}

std::vector<std::string> childCandidates(const Command& cmd, const std::string& prefix) {
  std::vector<std::string> candidates;
  for (const Command* child : visibleChildren(cmd)) {
    if (child->name().starts_with(prefix)) {
      // A tab separates the name from its short help, the form Completion candidates take.
      candidates.push_back(child->name() + "\t" + child->shortHelp);
    }
  }
  return candidates;
}

}  // namespace detail

}  // namespace command
