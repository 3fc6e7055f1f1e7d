#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/internal/mcp/tool.h"

namespace platform {
class Wakeup;  // platform/tty.h
}

// An MCP server over newline-delimited JSON-RPC: the `initialize` handshake, `ping`,
// `tools/list` and `tools/call`, with the progress of calls whose request carries a progress
// token, and the cancellation of calls. Knows nothing about what the tools do.
namespace mcp {

using json = nlohmann::json;

struct ServerOptions {
  size_t workers = 4;              // tool calls handled at the same time
  size_t maxLineBytes = 4u << 20;  // a longer request line is refused without being stored
};

// What `serve` gives when a stop signal ended it.
inline constexpr std::string_view kStoppedBySignal = "server stopped by signal";

class Server {
 public:
  // Announces exactly the tools capability, without list-change notifications.
  Server(std::string name, std::string version, ServerOptions options = {});

  // Registers a tool; a later one of the same name replaces it. Tools are registered before
  // serving begins.
  void addTool(Tool tool, Handler handler);
  void addTool(Tool tool, CallHandler handler);

  // Answers the requests read from `inFd` on `out` until
  // - the end of input: nullopt, once every call in progress has been answered;
  // - `stop` (nullptr for none) is notified: kStoppedBySignal, after the calls already
  //   running have ended (calls still waiting are dropped);
  // - reading fails: the failure's description;
  // - the output is lost: `outFd` (the descriptor behind `out`, -1 for none) reports that
  //   its reader has gone (where the platform can tell), or a write to `out` failed (seen
  //   when more input arrives, and at the end of input in place of waiting for the calls):
  //   the failure's description, at once. Calls still waiting are dropped and those running
  //   are abandoned: they end on their own threads, and `out` must outlive them.
  std::optional<std::string> serve(int inFd, std::ostream& out,
                                   const platform::Wakeup* stop = nullptr, int outFd = -1) const;

 private:
  struct Registered {
    Tool tool;
    CallHandler handler;
  };
  class Session;

  json initializeResult(const json& params) const;
  json listResult() const;

  std::string name_;
  std::string version_;
  ServerOptions options_;
  std::map<std::string, Registered> tools_;  // by name, so listing comes out in byte order
};

// Serves standard input and standard output; SIGINT and SIGTERM stop it. Writes to a closed
// standard output must fail rather than raise SIGPIPE.
std::optional<std::string> serveStdio(const Server& server);

}  // namespace mcp
