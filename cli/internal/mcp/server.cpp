#include "cli/internal/mcp/server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "cli/internal/mcp/linesplitter.h"
#include "cli/internal/mcp/message.h"
#include "cli/internal/mcp/revision.h"
#include "cli/internal/mcp/workerpool.h"
#include "cli/internal/platform/readloop.h"
#include "cli/internal/platform/stdio.h"
#include "cli/internal/platform/stopsignals.h"

namespace mcp {

namespace {

// The one way out, shared by the session and the calls it starts: whole lines, compact,
// flushed, never interleaved between threads. Jointly owned, so that a call abandoned when
// the output went away can still finish without touching anything that has gone.
class Outbox {
 public:
  explicit Outbox(std::ostream& out) : out_(out) {}
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Once a write has failed nothing more is written.
  void send(const json& message) {
    // Invalid UTF-8 from a handler is replaced rather than allowed to throw.
    std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(mutex_);
    if (failure_) {
      return;
    }
    errno = 0;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    if (!out_) {
      failure_ = errno != 0 ? "writing output: " + std::generic_category().message(errno)
                            : "writing output failed";
      changed_.notify_all();
    }
  }

  // The reader of our output is known to be gone without a write having failed.
  void markGone() {
    std::lock_guard lock(mutex_);
    if (!failure_) {
      failure_ = "output closed";
    }
  }

  std::optional<std::string> failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

  void callPending() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  void callEnded() {
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) {
      changed_.notify_all();
    }
  }
  // Waits until no call is pending or the output has failed; false in the second case.
  bool awaitCalls() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0 || failure_; });
    return !failure_;
  }

 private:
  std::ostream& out_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> failure_;
  int pending_ = 0;
};

// The tool calls under way, by request id, so that a client can cancel one. Jointly owned by
// the session and the calls, like the outbox.
class Calls {
 public:
  struct State {
    std::atomic<bool> cancelled{false};
  };

  std::shared_ptr<State> start(const json& id) {
    auto state = std::make_shared<State>();
    std::lock_guard lock(mutex_);
    running_[id.dump()] = state;
    return state;
  }

  // A cancelled call gets no answer; one not yet begun does not begin.
  void cancel(const json& id) {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(id.dump()); it != running_.end()) {
      it->second->cancelled = true;
    }
  }

  // Sends the answer unless the call was cancelled: under the lock, so that a cancellation
  // either comes first or finds the call finished.
  void finish(const json& id, const std::shared_ptr<State>& state, Outbox& outbox,
              const json& answer) {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(id.dump()); it != running_.end() && it->second == state) {
      running_.erase(it);
    }
    if (!state->cancelled) {
      outbox.send(answer);
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<State>> running_;
};

// One call's context: progress goes to the client under the request's token, while the call
// is not cancelled.
class RunningCall final : public CallContext {
 public:
  RunningCall(std::shared_ptr<Outbox> outbox, json token, std::shared_ptr<Calls::State> state)
      : outbox_(std::move(outbox)), token_(std::move(token)), state_(std::move(state)) {}

  bool wantsProgress() const override { return !token_.is_null(); }
  void progress(double progress, std::optional<double> total,
                const std::string& message) const override {
    if (token_.is_null() || cancelled()) {
      return;
    }
    json params = {{"progressToken", token_}, {"progress", progress}};
    if (total) {
      params["total"] = *total;
    }
    if (!message.empty()) {
      params["message"] = message;
    }
    outbox_->send(notification("notifications/progress", std::move(params)));
  }
  bool cancelled() const override { return state_->cancelled; }

 private:
  std::shared_ptr<Outbox> outbox_;
  json token_;
  std::shared_ptr<Calls::State> state_;
};

// The request's progress token: a text or an integer under `_meta`; null when there is none.
json progressToken(const json& params) {
  auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object()) {
    return json();
  }
  auto token = meta->find("progressToken");
  if (token == meta->end() || !(token->is_string() || token->is_number_integer())) {
    return json();
  }
  return *token;
}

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

json runHandler(const CallHandler& handler, const json& arguments, const CallContext& call) {
  try {
    return resultJSON(handler(arguments, call));
  } catch (const std::exception& e) {
    return resultJSON(errorResult(fmt::format("internal error: {}", e.what())));
  } catch (...) {
    return resultJSON(errorResult("internal error"));
  }
}

}  // namespace

// One run of `serve`: the outbox, the workers and the line buffer it needs.
//
// Requests that come before `initialize` are answered as usual: a well-behaved client sends
// none, and refusing them would protect nothing.
class Server::Session {
 public:
  Session(const Server& server, std::ostream& out)
      : server_(server),
        outbox_(std::make_shared<Outbox>(out)),
        splitter_(server.options_.maxLineBytes),
        pool_(std::max<size_t>(server.options_.workers, 1)) {}

  bool OutputFailed() const { return outbox_->failure().has_value(); }

  // False once the output has failed: reading on would be for nothing.
  bool feed(std::string_view bytes) {
    handleLines(splitter_.feed(bytes));
    return !OutputFailed();
  }

  // Answers an unterminated last line too, then every call still running or waiting, unless
  // the output fails first.
  std::optional<std::string> endOfInput() {
    handleLines(splitter_.finish());
    if (!outbox_->awaitCalls()) {
      return abandon();
    }
    pool_.finish();
    return std::nullopt;
  }

  void readFailed() { pool_.finish(); }

  void stop() {
    pool_.dropQueued();
    pool_.finish();
  }

  // Nobody can be answered any more: calls still waiting are dropped, and those running are
  // left to end on their own.
  std::string abandon() {
    outbox_->markGone();
    pool_.abandon();
    return *outbox_->failure();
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
      outbox_->send(errorResponse(json(), InvalidRequest,
                                  fmt::format("Invalid Request: line longer than {} bytes",
                                              server_.options_.maxLineBytes)));
      return;
    }
    if (blank(line.text)) {
      return;
    }
    Message message = readMessage(line.text);
    switch (message.kind) {
      case Message::Kind::Request:
        handleRequest(message);
        break;
      case Message::Kind::Invalid:
        outbox_->send(message.rejection);
        break;
      case Message::Kind::Notification:
        handleNotification(message);
        break;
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

  // Of the client's notifications only a cancellation asks for something; one naming no call
  // under way (unknown, or already answered) changes nothing.
  void handleNotification(const Message& message) {
    if (message.method != "notifications/cancelled" || !message.params.is_object()) {
      return;
    }
    auto id = message.params.find("requestId");
    if (id != message.params.end() && (id->is_string() || id->is_number_integer())) {
      calls_->cancel(*id);
    }
  }

  void initialize(Message& request) {
    outbox_->send(resultResponse(request.id, server_.initializeResult(request.params)));
  }

  void ping(Message& request) { outbox_->send(resultResponse(request.id, json::object())); }

  void listTools(Message& request) {
    outbox_->send(resultResponse(request.id, server_.listResult()));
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
    auto arguments = params.find("arguments");
    json received = arguments == params.end() ? json() : std::move(*arguments);
    // The job owns what it uses: it may outlive the session (see `abandon`).
    outbox_->callPending();
    auto state = calls_->start(request.id);
    pool_.submit([outbox = outbox_, calls = calls_, state, handler = tool->second.handler,
                  id = request.id, token = progressToken(params), received = std::move(received)] {
      json answer;  // none for a call cancelled before it began
      if (!state->cancelled) {
        RunningCall call(outbox, token, state);
        answer = resultResponse(id, runHandler(handler, received, call));
      }
      calls->finish(id, state, *outbox, answer);
      outbox->callEnded();
    });
  }

  void reject(const Message& request, int code, const std::string& text) {
    outbox_->send(errorResponse(request.id, code, text));
  }

  const Server& server_;
  std::shared_ptr<Outbox> outbox_;
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  LineSplitter splitter_;
  WorkerPool pool_;
};

Server::Server(std::string name, std::string version, ServerOptions options)
    : name_(std::move(name)), version_(std::move(version)), options_(options) {}

void Server::addTool(Tool tool, Handler handler) {
  addTool(std::move(tool),
          [handler = std::move(handler)](const json& arguments, const CallContext&) {
            return handler(arguments);
          });
}

void Server::addTool(Tool tool, CallHandler handler) {
  std::string name = tool.name;
  tools_.insert_or_assign(std::move(name), Registered{std::move(tool), std::move(handler)});
}

json Server::initializeResult(const json& params) const {
  return {{"protocolVersion", negotiateRevision(askedRevision(params))},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", name_}, {"version", version_}}}};
}

json Server::listResult() const {
  json tools = json::array();
  for (const auto& [name, registered] : tools_) {
    tools.push_back(toolJSON(registered.tool));
  }
  return {{"tools", tools}};
}

std::optional<std::string> Server::serve(int inFd, std::ostream& out, const platform::Wakeup* stop,
                                         int outFd) const {
  using platform::ReadOutcome;
  Session session(*this, out);
  ReadOutcome outcome = platform::readUntilEnd(
      inFd, stop, outFd, [&session](std::string_view bytes) { return session.feed(bytes); });
  switch (outcome.kind) {
    case ReadOutcome::Kind::EndOfInput:
      return session.endOfInput();
    case ReadOutcome::Kind::Stopped:
      session.stop();
      return std::string(kStoppedBySignal);
    case ReadOutcome::Kind::OutputGone:
    case ReadOutcome::Kind::Declined:
      return session.abandon();
    case ReadOutcome::Kind::Failed:
      break;
  }
  session.readFailed();
  return outcome.error;
}

std::optional<std::string> serveStdio(const Server& server) {
  // With standard input closed, the wake-up's pipe would be given descriptor 0 and be read as
  // the input.
  const int input = fileno(stdin);
  if (!platform::isOpen(input)) {
    return "reading input: " + std::generic_category().message(errno);
  }
  try {
    platform::Wakeup stop;
    platform::StopSignals signals(stop);
    return server.serve(input, std::cout, &stop, fileno(stdout));
  } catch (const std::system_error& e) {
    return e.what();
  }
}

}  // namespace mcp
