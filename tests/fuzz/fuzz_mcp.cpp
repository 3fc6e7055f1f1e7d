// The MCP server on any input: lines, messages, the handshake and tool calls, with short
// lines allowed so that overlong ones occur. Every answer is one line of JSON.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/internal/mcp/server.h"

namespace {

const mcp::Server& server() {
  static const mcp::Server* instance = [] {
    auto* s = new mcp::Server("task-manager", "1.2.3", {.workers = 1, .maxLineBytes = 512});
    s->addTool({"echo", "Echoes its arguments", {mcp::stringParam("id", "Task ID").required()}},
               [](const nlohmann::json& args) { return mcp::textResult(args.dump()); });
    s->addTool({"refuse", "Always fails"},
               [](const nlohmann::json&) { return mcp::errorResult("refused"); });
    return s;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  // Inputs are kept below the pipe's buffer, so the whole input is written before serving.
  if (size > 60000 || pipe(fds) != 0) {
    return 0;
  }
  if (write(fds[1], data, size) != static_cast<ssize_t>(size)) {
    __builtin_trap();
  }
  close(fds[1]);
  std::ostringstream out;
  std::optional<std::string> error = server().serve(fds[0], out);
  close(fds[0]);
  if (error) {
    __builtin_trap();
  }
  std::istringstream answers(out.str());
  for (std::string line; std::getline(answers, line);) {
    if (!nlohmann::json::accept(line)) {
      __builtin_trap();
    }
  }
  return 0;
}
