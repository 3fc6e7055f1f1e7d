/*
 * Walks the leading positional words down the command tree to pick a command, stopping at "--", at
 * a command without children, or at a word naming no child, which is recorded as stray. Flag words
 * met on the way are kept for the chosen command's parser, with their values, as takesNextArg
 * judges them for the command reached so far.
 */
#include "cli/internal/command/internal.h"

namespace command::detail {

Route route(Command& root, const std::vector<std::string>& args) {
  Route route;
  route.cmd = &root;
  size_t pos = 0;
  for (; pos < args.size(); ++pos) {
    const std::string& arg = args[pos];
    if (arg == "--") {
      break;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      route.args.push_back(arg);
      if (takesNextArg(*route.cmd, arg) && pos + 1 < args.size()) {
        route.args.push_back(args[++pos]);
      }
      continue;
    }
    if (route.cmd->commands().empty()) {
      break;
    }
    Command* child = route.cmd->findChild(arg);
    if (!child) {
      route.stray = arg;
      break;
    }
    route.cmd = child;
  }
  // The stopping word is kept in args, and so is a "--", which parseFlags then reads as the end of
  // flags.
  route.args.insert(route.args.end(), args.begin() + pos, args.end());
  return route;
}

}  // namespace command::detail
