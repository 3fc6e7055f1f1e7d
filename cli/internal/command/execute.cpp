#include <ostream>

#include "cli/internal/command/internal.h"
#include "cli/internal/text/sanitize.h"

namespace command {

namespace {

// A handler's message may quote others (a storage error page, say): it is shown, never obeyed,
// with its line breaks kept.
int reportError(const Command& cmd, const std::string& message, std::ostream& err) {
  err << "Error: " << text::sanitizeLines(message) << "\n" << cmd.usageText();
  return 1;
}

// The hook set on the command or, failing that, on its nearest ancestor.
const HookFunc* nearestHook(const Command& cmd, HookFunc Command::*hook) {
  for (const Command* at = &cmd; at; at = at->parent()) {
    if (at->*hook) {
      return &(at->*hook);
    }
  }
  return nullptr;
}

// Pre-run hook, handler and, after a success, post-run hook.
int runHandler(Command& cmd, const std::vector<std::string>& args, std::ostream& err) {
  try {
    if (const HookFunc* pre = nearestHook(cmd, &Command::persistentPreRun)) {
      (*pre)(cmd, args);
    }
    if (auto error = cmd.run(cmd, args)) {
      return reportError(cmd, *error, err);
    }
    if (const HookFunc* post = nearestHook(cmd, &Command::persistentPostRun)) {
      (*post)(cmd, args);
    }
  } catch (const Exit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace

int execute(Command& root, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  Command& complete = detail::installBuiltins(root, out);
  detail::Route target = detail::route(root, args);
  Command& cmd = *target.cmd;
  // The completion scripts pass the typed words through untouched.
  if (&cmd == &complete) {
    return runHandler(cmd, target.args, err);
  }
  // Only the root refuses a stray word outright; other groups show their help.
  if (target.stray && &cmd == &root && cmd.args.kind == ArgRule::Kind::Any) {
    err << "Error: " << detail::unknownCommandMessage(cmd, *target.stray) << "\n";
    return 1;
  }
  detail::ParseResult parsed = detail::parseFlags(cmd, target.args);
  if (parsed.error) {
    return reportError(cmd, *parsed.error, err);
  }
  if (parsed.help || !cmd.run) {
    out << cmd.helpText();
    return 0;
  }
  if (auto error = checkArgs(cmd.args, static_cast<int>(parsed.args.size()))) {
    return reportError(cmd, *error, err);
  }
  return runHandler(cmd, parsed.args, err);
}

}  // namespace command
