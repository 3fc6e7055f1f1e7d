#include "cli/internal/mcp/server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "cli/internal/mcp/linesplitter.h"
#include "cli/internal/mcp/message.h"
#include "cli/internal/mcp/reader.h"
#include "cli/internal/mcp/revision.h"
#include "cli/internal/mcp/stopsignals.h"
#include "cli/internal/mcp/workerpool.h"
#include "cli/internal/platform/stdio.h"

namespace mcp {

namespace {

// The one way out: whole lines, compact, flushed, never interleaved between threads.
class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}

  void Send(const json& message) {
    // Invalid UTF-8 from a handler is replaced rather than allowed to throw.
    std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(mutex_);
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
  }

 private:
  std::ostream& out_;
  std::mutex mutex_;
};

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == line.npos;
}

// A missing or null revision counts as none asked; one that is not text is no supported one.
std::optional<std::string_view> askedRevision(const json& params) {
  if (!params.is_object()) {
    return std::nullopt;
  }
  auto asked = params.find("protocolVersion");
  if (asked == params.end() || asked->is_null()) {
    return std::nullopt;
  }
  return asked->is_string() ? std::string_view(asked->get_ref<const std::string&>())
                            : std::string_view();
}

json runHandler(const Handler& handler, const json& arguments) {
  try {
    return ResultJSON(handler(arguments));
  } catch (const std::exception& e) {
    return ResultJSON(ErrorResult(fmt::format("internal error: {}", e.what())));
  } catch (...) {
    return ResultJSON(ErrorResult("internal error"));
  }
}

}  // namespace

// One run of Serve: the writer, the workers and the line buffer it needs.
//
// Requests that come before `initialize` are answered as usual: a well-behaved client sends
// none, and refusing them would protect nothing.
class Server::Session {
 public:
  Session(const Server& server, std::ostream& out)
      : server_(server),
        writer_(out),
        splitter_(server.options_.maxLineBytes),
        pool_(std::max<size_t>(server.options_.workers, 1)) {}

  void Feed(std::string_view bytes) { handleLines(splitter_.Feed(bytes)); }

  // Answers an unterminated last line too, then every call still running or waiting.
  void EndOfInput() {
    handleLines(splitter_.Finish());
    pool_.Finish();
  }

  void ReadFailed() { pool_.Finish(); }

  void Stop() {
    pool_.DropQueued();
    pool_.Finish();
  }

 private:
  using Method = void (Session::*)(Message&);

  void handleLines(const std::vector<Line>& lines) {
    for (const auto& line : lines) {
      handleLine(line);
    }
  }

  void handleLine(const Line& line) {
    if (line.tooLong) {
      writer_.Send(ErrorResponse(json(), InvalidRequest,
                                 fmt::format("Invalid Request: line longer than {} bytes",
                                             server_.options_.maxLineBytes)));
      return;
    }
    if (blank(line.text)) {
      return;
    }
    Message message = ReadMessage(line.text);
    switch (message.kind) {
      case Message::Kind::Request:
        handleRequest(message);
        break;
      case Message::Kind::Invalid:
        writer_.Send(message.rejection);
        break;
      case Message::Kind::Notification:
      case Message::Kind::Response:
        break;
    }
  }

  void handleRequest(Message& request) {
    static const std::map<std::string, Method, std::less<>> methods = {
        {"initialize", &Session::initialize},
        {"ping", &Session::ping},
        {"tools/call", &Session::callTool},
        {"tools/list", &Session::listTools},
    };
    auto method = methods.find(request.method);
    if (method == methods.end()) {
      reject(request, MethodNotFound, fmt::format("Method not found: {}", request.method));
    } else if (!request.params.is_null() && !request.params.is_object()) {
      reject(request, InvalidParams, "Invalid params: params must be an object");
    } else {
      (this->*method->second)(request);
    }
  }

  void initialize(Message& request) {
    writer_.Send(ResultResponse(request.id, server_.initializeResult(request.params)));
  }

  void ping(Message& request) { writer_.Send(ResultResponse(request.id, json::object())); }

  void listTools(Message& request) {
    writer_.Send(ResultResponse(request.id, server_.listResult()));
  }

  // Runs on a worker, so that a slow tool holds up neither reading nor other calls.
  void callTool(Message& request) {
    json& params = request.params;
    auto name = params.is_object() ? params.find("name") : params.end();
    if (!params.is_object() || name == params.end() || !name->is_string()) {
      reject(request, InvalidParams, "Invalid params: name must be a string");
      return;
    }
    auto tool = server_.tools_.find(name->get_ref<const std::string&>());
    if (tool == server_.tools_.end()) {
      reject(request, InvalidParams, fmt::format("Unknown tool: {}", name->get<std::string>()));
      return;
    }
    const Handler* handler = &tool->second.handler;
    auto arguments = params.find("arguments");
    json received = arguments == params.end() ? json() : std::move(*arguments);
    pool_.Submit([this, handler, id = request.id, received = std::move(received)] {
      writer_.Send(ResultResponse(id, runHandler(*handler, received)));
    });
  }

  void reject(const Message& request, int code, const std::string& text) {
    writer_.Send(ErrorResponse(request.id, code, text));
  }

  const Server& server_;
  Writer writer_;
  LineSplitter splitter_;
  WorkerPool pool_;  // last: its threads stop before the writer they use goes away
};

Server::Server(std::string name, std::string version, ServerOptions options)
    : name_(std::move(name)), version_(std::move(version)), options_(options) {}

void Server::AddTool(Tool tool, Handler handler) {
  std::string name = tool.name;
  tools_.insert_or_assign(std::move(name), Registered{std::move(tool), std::move(handler)});
}

json Server::initializeResult(const json& params) const {
  return {{"protocolVersion", NegotiateRevision(askedRevision(params))},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", name_}, {"version", version_}}}};
}

json Server::listResult() const {
  json tools = json::array();
  for (const auto& [name, registered] : tools_) {
    tools.push_back(ToolJSON(registered.tool));
  }
  return {{"tools", tools}};
}

std::optional<std::string> Server::Serve(int inFd, std::ostream& out, int stopFd) const {
  Session session(*this, out);
  ReadOutcome outcome =
      ReadUntilEnd(inFd, stopFd, [&session](std::string_view bytes) { session.Feed(bytes); });
  switch (outcome.kind) {
    case ReadOutcome::Kind::EndOfInput:
      session.EndOfInput();
      return std::nullopt;
    case ReadOutcome::Kind::Stopped:
      session.Stop();
      return std::string(kStoppedBySignal);
    case ReadOutcome::Kind::Failed:
      break;
  }
  session.ReadFailed();
  return outcome.error;
}

std::optional<std::string> ServeStdio(const Server& server) {
  // With standard input closed, the signal pipe would be given descriptor 0 and be read as
  // the input.
  const int input = fileno(stdin);
  if (!platform::isOpen(input)) {
    return "reading input: " + std::generic_category().message(errno);
  }
  try {
    StopSignals signals;
    return server.Serve(input, std::cout, signals.fd());
  } catch (const std::system_error& e) {
    return e.what();
  }
}

}  // namespace mcp
