/*
 * Drives mcp::Server end to end over real pipes: request lines go in through a file descriptor,
 * and JSON-RPC answers come out one per line on an ostream. Helpers build request and tools/call
 * lines. serve() feeds input from another thread and parses every output line. Small gates and
 * buffers let tests hold tool calls open or wait for output to appear. The tests cover revision
 * negotiation, refusal codes, tool dispatch, concurrent workers, stopping, lost output, and
 * progress and cancellation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "cli/internal/mcp/message.h"
#include "cli/internal/mcp/server.h"
#include "cli/internal/platform/stopsignals.h"

namespace {

using mcp::json;
using namespace std::chrono_literals;

// Owns both ends of a pipe. A closed end is marked -1, so an end closed early is not closed again
// on destruction.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps the descriptors out of any program the process executes during the test.
    if (pipe2(fds, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  int readFd() const { return read_; }
  int writeFd() const { return write_; }
  void write(const std::string& bytes) {
    // The loop is needed because write may accept only part of the bytes, as happens when the pipe
    // buffer fills before the reader drains it.
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(write_, bytes.data() + done, bytes.size() - done);
      // In a void function ASSERT returns only from write, so the test is marked failed but keeps
      // running.
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  void closeWrite() { closeFd(write_); }
  void closeRead() { closeFd(read_); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
  int read_ = -1;
  int write_ = -1;
};

// An output that lets a test wait until some text has been written to it.
class RecordingBuf : public std::streambuf {
 public:
  // Returns true once text appears and false if the limit passes first. The predicate is checked
  // under the lock before any waiting, so text written before the call is found too.
  bool waitFor(const std::string& text, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return data_.find(text) != std::string::npos; });
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return data_;
  }

 protected:
  // Every write appends under the lock and then wakes all waiters, which recheck the whole text.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    {
      std::lock_guard lock(mutex_);
      data_.append(s, static_cast<size_t>(n));
    }
    changed_.notify_all();
    return n;
  }
  // Single characters arrive through overflow, and routing them through xsputn keeps one locking
  // and waking path.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      char ch = traits_type::to_char_type(c);
      xsputn(&ch, 1);
    }
    return traits_type::not_eof(c);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string data_;
};

// Holds the outcome of one serve(): the error it returned, the raw output and each output line
// parsed.
struct Served {
  std::optional<std::string> error;
  std::string raw;
  std::vector<json> answers;
};

// Each line is parsed as JSON; a line that is not JSON throws and fails the test.
std::vector<json> parseLines(const std::string& raw) {
  std::vector<json> answers;
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    answers.push_back(json::parse(line));
  }
  return answers;
}

// Serves `input`, written by another thread and then closed, and collects the answers.
Served serve(const mcp::Server& server, const std::string& input) {
  Pipe in;
  // Writing from a separate thread lets a large input fill the pipe without blocking before serve
  // starts reading. Closing the write end gives serve its end of input.
  std::thread feeder([&] {
    in.write(input);
    in.closeWrite();
  });
  std::ostringstream out;
  Served served;
  served.error = server.serve(in.readFd(), out);
  feeder.join();
  served.raw = out.str();
  served.answers = parseLines(served.raw);
  return served;
}

// Builds one request line. params is left out entirely when null, which differs from sending
// params: null.
std::string request(const json& id, const std::string& method, const json& params = nullptr) {
  json msg = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) {
    msg["params"] = params;
  }
  return msg.dump() + "\n";
}

std::string call(const json& id, const std::string& tool, const json& arguments = nullptr) {
  json params = {{"name", tool}};
  if (!arguments.is_null()) {
    params["arguments"] = arguments;
  }
  return request(id, "tools/call", params);
}

// This is the expected shape of an error answer, reduced to id and code, for comparing with
// errorSummary's output.
json errorOf(const json& id, int code) {
  return {{"id", id}, {"code", code}};
}

// at() throws if the answer has no error, so a success where an error was expected fails the test.
json errorSummary(const json& answer) {
  return {{"id", answer.at("id")}, {"code", answer.at("error").at("code")}};
}

json textResult(const std::string& text, bool isError = false) {
  return mcp::resultJSON({text, isError});
}

// The single tool returns its arguments as dumped JSON text, which shows exactly what a tool
// receives.
mcp::Server echoServer() {
  mcp::Server server("task-manager", "1.2.3");
  server.addTool({"echo", "Echoes its arguments"},
                 [](const json& args) { return mcp::textResult(args.dump()); });
  return server;
}

TEST(McpServer, InitializeNegotiatesTheRevision) {
  // Known revisions are echoed back. An unknown or non-string version gets the newest listed
  // revision. A missing or null version, or null params, gets an older fixed one.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"protocolVersion":"2025-11-25"})", "2025-11-25"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-11-25"},
      {R"({"protocolVersion":""})", "2025-11-25"},
      {R"({"protocolVersion":20250618})", "2025-11-25"},
      {R"({"protocolVersion":null})", "2025-03-26"},
      {R"({"capabilities":{}})", "2025-03-26"},
      {"null", "2025-03-26"},
  };
  for (const auto& [params, want] : cases) {
    Served served = serve(echoServer(), request(1, "initialize", json::parse(params)));
    ASSERT_EQ(served.answers.size(), 1u) << params;
    json wantResult = {{"protocolVersion", want},
                       {"capabilities", {{"tools", {{"listChanged", false}}}}},
                       {"serverInfo", {{"name", "task-manager"}, {"version", "1.2.3"}}}};
    EXPECT_EQ(served.answers[0], mcp::resultResponse(1, wantResult)) << params;
  }
}

TEST(McpServer, AnswersPingCompactlyOnOneLine) {
  Served served = serve(echoServer(), request(1, "ping"));
  // The bytes are exact: keys in sorted order, no spaces, and one trailing newline.
  EXPECT_EQ(served.raw, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  EXPECT_EQ(served.error, std::nullopt);
}

TEST(McpServer, NeverAnswersNotifications) {
  // Messages without an id are notifications and get no answer, even when their method is unknown
  // or their params are bad. The final ping shows the server read past them.
  std::string input =
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\n"
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"no/such/thing"})"
      "\n"
      R"({"jsonrpc":"2.0","method":"tools/call","params":5})"
      "\n"
      R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"missing"}})"
      "\n" +
      request(9, "ping");
  Served served = serve(echoServer(), input);
  ASSERT_EQ(served.answers.size(), 1u) << served.raw;
  EXPECT_EQ(served.answers[0], mcp::resultResponse(9, json::object()));
}

TEST(McpServer, IgnoresResponsesFromTheClient) {
  // Lines carrying result or error and no method are responses from the client, and they are
  // dropped silently.
  std::string input = R"({"jsonrpc":"2.0","id":1,"result":{}})"
                      "\n"
                      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"x"}})"
                      "\n" +
                      request(2, "ping");
  Served served = serve(echoServer(), input);
  ASSERT_EQ(served.answers.size(), 1u) << served.raw;
  EXPECT_EQ(served.answers[0].at("id"), 2);
}

TEST(McpServer, RefusesWhatIsNotARequest) {
  // The codes follow JSON-RPC. -32700 is for text that is not valid JSON or UTF-8. -32600 is for
  // anything but a single request object: batches, scalars, nesting past the decoder's limit, a
  // wrong or missing jsonrpc, a bad method, or a fractional, null or array id. -32601 is for an
  // unknown method and -32602 for bad params. The id is echoed only when it was usable.
  const std::pair<std::string, json> cases[] = {
      {"not json", errorOf(nullptr, -32700)},
      {"{\"jsonrpc\":\"2.0\",", errorOf(nullptr, -32700)},
      {"\xff\xfe", errorOf(nullptr, -32700)},
      {R"({"jsonrpc":"2.0","id":1,"method":"p\xffng"})", errorOf(nullptr, -32700)},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", errorOf(nullptr, -32600)},
      {"[]", errorOf(nullptr, -32600)},
      {"42", errorOf(nullptr, -32600)},
      {R"("ping")", errorOf(nullptr, -32600)},
      {std::string(100, '[') + std::string(100, ']'), errorOf(nullptr, -32600)},
      {R"({"jsonrpc":"1.0","id":3,"method":"ping"})", errorOf(3, -32600)},
      {R"({"id":"a","method":"ping"})", errorOf("a", -32600)},
      {R"({"jsonrpc":"2.0","id":5})", errorOf(5, -32600)},
      {R"({"jsonrpc":"2.0","method":7})", errorOf(nullptr, -32600)},
      {R"({"method":"notifications/initialized"})", errorOf(nullptr, -32600)},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", errorOf(nullptr, -32600)},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", errorOf(nullptr, -32600)},
      {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", errorOf(nullptr, -32600)},
      {R"({"jsonrpc":"2.0","id":6,"method":"ping","params":[1]})", errorOf(6, -32602)},
      {R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})", errorOf(7, -32601)},
      {R"({"jsonrpc":"2.0","id":8,"method":"notifications/initialized"})", errorOf(8, -32601)},
  };
  std::string input;
  for (const auto& [line, want] : cases) {
    input += line + "\n";
  }
  input += request(99, "ping");
  Served served = serve(echoServer(), input);
  // One answer per bad line plus the ping, in input order, shows that no bad line stopped serving.
  ASSERT_EQ(served.answers.size(), std::size(cases) + 1) << served.raw;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(errorSummary(served.answers[i]), cases[i].second) << cases[i].first;
    // Only the message's type is checked, not its wording.
    EXPECT_TRUE(served.answers[i].at("error").at("message").is_string());
  }
  EXPECT_EQ(served.answers.back(), mcp::resultResponse(99, json::object()));
}

TEST(McpServer, RefusesAnOverlongLineWithoutStoppingAndIgnoresBlankLines) {
  // maxLineBytes = 1024 makes the megabyte line too long. It gets one -32600 with a null id, and
  // serving continues.
  mcp::Server server("s", "1", {.maxLineBytes = 1024});
  std::string huge = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")" +
                     std::string(1 << 20, 'x') + "\"}}\n";
  // Blank and whitespace-only lines get no answer, with or without \r, and a trailing \r is
  // stripped from a request. The last request has no newline and is still served at end of input.
  std::string input = "\n  \r\n" + huge + request(2, "ping") + "\r\n" +
                      R"({"jsonrpc":"2.0","id":3,"method":"ping"})";  // no final newline
  Served served = serve(server, input);
  ASSERT_EQ(served.answers.size(), 3u) << served.raw.substr(0, 300);
  EXPECT_EQ(errorSummary(served.answers[0]), errorOf(nullptr, -32600));
  EXPECT_EQ(served.answers[1], mcp::resultResponse(2, json::object()));
  EXPECT_EQ(served.answers[2], mcp::resultResponse(3, json::object()));
}

TEST(McpServer, CopiesRequestIdsExactly) {
  // Ids come back with the same type and value, and the largest id is written back digit for
  // digit.
  std::string input = request("abc", "ping") + request(0, "ping") + request(-5, "ping") +
                      R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})"
                      "\n";
  Served served = serve(echoServer(), input);
  EXPECT_EQ(served.raw,
            "{\"id\":\"abc\",\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"id\":-5,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"id\":18446744073709551615,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpServer, ListsToolsInByteOrderBeforeInitializeToo) {
  mcp::Server server("s", "1");
  // Tools are added out of order and listed by byte comparison, so uppercase "Beta" comes first.
  // tools/list works without initialize and ignores the cursor.
  for (std::string name : {"zeta", "alpha", "Beta", "mid"}) {
    server.addTool({name, name + " tool"}, [](const json&) { return mcp::textResult(""); });
  }
  Served served = serve(server, request(1, "tools/list", {{"cursor", "ignored"}}));
  ASSERT_EQ(served.answers.size(), 1u) << served.raw;
  const json& result = served.answers[0].at("result");
  std::vector<std::string> names;
  for (const auto& tool : result.at("tools")) {
    names.push_back(tool.at("name"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha", "mid", "zeta"}));
  EXPECT_FALSE(result.contains("nextCursor"));
  EXPECT_EQ(result.at("tools")[1], mcp::toolJSON({"alpha", "alpha tool"}));
}

TEST(McpServer, HandsArgumentsToTheToolAsReceived) {
  // Arguments of any JSON type reach the tool unchanged, and a call without arguments passes null.
  std::string input = call(1, "echo", {{"id", "42"}, {"n", 7}}) + call(2, "echo") +
                      call(3, "echo", "text") + call(4, "echo", json::array({1}));
  Served served = serve(echoServer(), input);
  ASSERT_EQ(served.answers.size(), 4u) << served.raw;
  // Answers are keyed by id because calls may finish in any order.
  std::map<int, json> byId;
  for (const auto& answer : served.answers) {
    byId[answer.at("id")] = answer.at("result");
  }
  EXPECT_EQ(byId[1], textResult(R"({"id":"42","n":7})"));
  EXPECT_EQ(byId[2], textResult("null"));
  EXPECT_EQ(byId[3], textResult(R"("text")"));
  EXPECT_EQ(byId[4], textResult("[1]"));
}

TEST(McpServer, RefusesCallsOfUnknownToolsOrWithoutAName) {
  bool ran = false;
  mcp::Server server("s", "1");
  server.addTool({"real", "d"}, [&ran](const json&) {
    ran = true;
    return mcp::textResult("");
  });
  // Tool names match case-sensitively. An unknown tool, or a missing or non-string name, is
  // refused with -32602, and the tool never runs.
  std::string input = call(1, "Real") + request(2, "tools/call") +
                      request(3, "tools/call", {{"name", 5}}) +
                      request(4, "tools/call", {{"arguments", json::object()}});
  Served served = serve(server, input);
  ASSERT_EQ(served.answers.size(), 4u) << served.raw;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(errorSummary(served.answers[i]), errorOf(i + 1, -32602));
  }
  EXPECT_EQ(served.answers[0].at("error").at("message"), "Unknown tool: Real");
  EXPECT_FALSE(ran);
}

TEST(McpServer, TurnsAThrowingToolIntoAnErrorResult) {
  mcp::Server server("s", "1");
  // A thrown std::exception becomes an isError result reading "internal error: " plus its what()
  // text. Any other thrown value gives just "internal error".
  server.addTool({"fails", "d"},
                 [](const json&) -> mcp::CallResult { throw std::runtime_error("boom"); });
  server.addTool({"odd", "d"}, [](const json&) -> mcp::CallResult { throw 42; });
  server.addTool({"refuses", "d"}, [](const json&) { return mcp::errorResult("id is required"); });
  server.addTool({"garbled", "d"}, [](const json&) { return mcp::textResult("bad \xff byte"); });
  // An invalid byte in a tool's text is replaced in the answer rather than breaking the output
  // line.
  Served served = serve(server, call(1, "fails") + call(2, "odd") + call(3, "refuses") +
                                    call(4, "garbled") + request(5, "ping"));
  ASSERT_EQ(served.answers.size(), 5u) << served.raw;
  std::map<int, json> byId;
  for (const auto& answer : served.answers) {
    byId[answer.at("id")] = answer.at("result");
  }
  EXPECT_EQ(byId[1], textResult("internal error: boom", true));
  EXPECT_EQ(byId[2], textResult("internal error", true));
  EXPECT_EQ(byId[3], textResult("id is required", true));
  EXPECT_EQ(byId[4], textResult("bad \xef\xbf\xbd byte"));
  // None of these failures ends serving.
  EXPECT_EQ(served.error, std::nullopt);
}

TEST(McpServer, RunsCallsConcurrentlyAndAnswersWithTheirIds) {
  RecordingBuf answers;
  std::ostream out(&answers);
  mcp::Server server("s", "1");
  // Finishes only once the later call has been answered.
  server.addTool({"wait", "d"}, [&answers](const json&) {
    // The call blocks on the output itself, so it finishes only if the later call has run and been
    // written meanwhile, not queued behind it.
    bool seen = answers.waitFor(R"("id":"second")", 10s);
    return mcp::textResult(seen ? "after second" : "timed out");
  });
  server.addTool({"quick", "d"}, [](const json&) { return mcp::textResult("quick"); });
  Pipe in;
  // Both calls are written and the input closed up front, so serve reaches end of input while the
  // first call is still waiting.
  in.write(call("first", "wait") + call("second", "quick"));
  in.closeWrite();
  EXPECT_EQ(server.serve(in.readFd(), out), std::nullopt);
  // The later call's answer comes first, which shows answers go out as calls finish, not in
  // request order.
  EXPECT_EQ(parseLines(answers.text()),
            (std::vector<json>{mcp::resultResponse("second", textResult("quick")),
                               mcp::resultResponse("first", textResult("after second"))}));
}

TEST(McpServer, EndOfInputWaitsForCallsInProgress) {
  mcp::Server server("s", "1");
  server.addTool({"slow", "d"}, [](const json&) {
    std::this_thread::sleep_for(100ms);
    return mcp::textResult("finished");
  });
  // End of input arrives right after both slow calls are read; serve must still wait and write
  // both answers before returning.
  Served served = serve(server, call(1, "slow") + call(2, "slow"));
  EXPECT_EQ(served.error, std::nullopt);
  EXPECT_EQ(served.answers.size(), 2u) << served.raw;
}

TEST(McpServer, StopRequestEndsServingAfterTheRunningCall) {
  platform::Wakeup stop;
  mcp::Server server("s", "1", {.workers = 1});
  server.addTool({"stopper", "d"}, [&stop](const json&) {
    // The tool raises the stop itself, and serve returns kStoppedBySignal only after this call's
    // answer is written.
    stop.notify();
    return mcp::textResult("stopping");
  });
  Pipe in;  // stays open: only the stop request can end serving
  in.write(call(1, "stopper"));
  std::ostringstream out;
  EXPECT_EQ(server.serve(in.readFd(), out, &stop), std::string(mcp::kStoppedBySignal));
  EXPECT_EQ(parseLines(out.str()),
            (std::vector<json>{mcp::resultResponse(1, textResult("stopping"))}));
}

TEST(McpServer, StopsOnTerminationAndInterruptSignals) {
  for (int signo : {SIGTERM, SIGINT}) {
    struct sigaction before {};
    // The handler in place beforehand is saved so the test can check it is restored once
    // StopSignals goes out of scope.
    sigaction(signo, nullptr, &before);
    {
      platform::Wakeup stop;
      platform::StopSignals signals(stop);
      // The stop is pending before serving begins, so serve returns without writing anything even
      // though the pipe stays open.
      raise(signo);
      Pipe in;
      std::ostringstream out;
      EXPECT_EQ(echoServer().serve(in.readFd(), out, &stop), std::string(mcp::kStoppedBySignal));
      EXPECT_EQ(out.str(), "");
    }
    struct sigaction after {};
    sigaction(signo, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

// A call that runs until the test lets it end, as a hung exchange with the service would.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Waits until open() has been called. Because the flag is checked under the lock, calling open
  // first makes await return immediately.
  void await() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// An output every write to which fails, as a full disk would.
class FailingBuf : public std::streambuf {
 protected:
  // Returning 0 and eof marks every write as failed, so the stream sets badbit on its first
  // output.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  int_type overflow(int_type) override { return traits_type::eof(); }
};

// Abandoned calls outlive the test body, so what they touch is never destroyed.
std::ostream& failingOutput() {
  static auto* out = new std::ostream(new FailingBuf);
  return *out;
}

// A tool "hang" whose calls wait until the gate opens.
void addHangingTool(mcp::Server& server, Gate* gate) {
  // The gate pointer is copied into the tool, so the gate must outlive every call, including
  // abandoned ones.
  server.addTool({"hang", "d"}, [gate](const json&) {
    gate->await();
    return mcp::textResult("late");
  });
}

TEST(McpServer, LostOutputEndsServingAtOnceAndAbandonsTheCallsInFlight) {
  // It is allocated and never freed because the hanging call is abandoned and may still use it
  // after the test ends.
  static auto* gate = new Gate;
  mcp::Server server("s", "1", {.workers = 2});
  addHangingTool(server, gate);
  Pipe in;  // stays open: only the lost output can end serving
  in.write(call(1, "hang") + request(2, "ping"));
  // The hang call holds one worker while the ping's answer fails to write; serve must return
  // without waiting for hang.
  EXPECT_EQ(server.serve(in.readFd(), failingOutput()), "writing output failed");

  // The reader of the output goes away without a write failing.
  Pipe out;
  out.closeRead();
  Pipe in2;
  in2.write(call(3, "hang"));
  static std::ostringstream unused;
  // The fourth argument is the output descriptor. With its reader gone, serve reports "output
  // closed" even though the ostringstream never fails.
  EXPECT_EQ(server.serve(in2.readFd(), unused, nullptr, out.writeFd()), "output closed");
  // This releases the abandoned hang calls so their worker threads can finish.
  gate->open();
}

TEST(McpServer, EndOfInputStopsWaitingForCallsOnceAnAnswerCannotBeWritten) {
  static auto* gate = new Gate;
  mcp::Server server("s", "1", {.workers = 2});
  addHangingTool(server, gate);
  server.addTool({"quick", "d"}, [](const json&) { return mcp::textResult("quick"); });
  Pipe in;
  in.write(call(1, "hang") + call(2, "quick"));
  in.closeWrite();
  // End of input normally waits for running calls, but once quick's answer cannot be written,
  // serve returns without waiting for hang.
  EXPECT_EQ(server.serve(in.readFd(), failingOutput()), "writing output failed");
  gate->open();
}

TEST(McpServer, ReportsAReadFailure) {
  // Reading a directory descriptor fails with EISDIR, and its system message follows "reading
  // input: ".
  int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  std::ostringstream out;
  auto error = echoServer().serve(dir, out);
  close(dir);
  EXPECT_EQ(error, "reading input: Is a directory");
}

// --- Progress and cancellation ---

std::string cancel(const json& id) {
  // Builds a cancellation notification for requestId. It has no id of its own, so it is never
  // answered.
  return json({{"jsonrpc", "2.0"},
               {"method", "notifications/cancelled"},
               {"params", {{"requestId", id}, {"reason", "user"}}}})
             .dump() +
         "\n";
}

std::string callWithToken(const json& id, const std::string& tool, const json& token) {
  // Progress is wanted only when the call's params carry _meta.progressToken.
  return request(id, "tools/call", {{"name", tool}, {"_meta", {{"progressToken", token}}}});
}

json progressOf(const json& token, double progress, std::optional<double> total,
                const std::string& message) {
  // total is left out when not given, matching a progress call made with nullopt.
  json params = {{"progressToken", token}, {"progress", progress}, {"message", message}};
  if (total) {
    params["total"] = *total;
  }
  return mcp::notification("notifications/progress", params);
}

TEST(McpServer, ProgressGoesOutUnderTheRequestsTokenBeforeTheAnswerAndOnlyWhenAskedFor) {
  mcp::Server server("s", "1", {.workers = 1});
  // A tool that takes a CallContext can report progress and see whether the caller asked for it.
  // Progress reported without a token sends nothing.
  server.addTool({"steps", "d"}, [](const json&, const mcp::CallContext& call) {
    call.progress(1, 2, "half");
    call.progress(2, std::nullopt, "all");
    return mcp::textResult(call.wantsProgress() ? "watched" : "unwatched");
  });
  Served served =
      serve(server, callWithToken(1, "steps", "tok") + callWithToken(2, "steps", 7) +
                        call(3, "steps") + callWithToken(4, "steps", json({{"not", "a token"}})));
  EXPECT_EQ(
      served.answers,
      (std::vector<json>{progressOf("tok", 1, 2, "half"), progressOf("tok", 2, {}, "all"),
                         mcp::resultResponse(1, textResult("watched")), progressOf(7, 1, 2, "half"),
                         progressOf(7, 2, {}, "all"), mcp::resultResponse(2, textResult("watched")),
                         mcp::resultResponse(3, textResult("unwatched")),
                         mcp::resultResponse(4, textResult("unwatched"))}));
}

TEST(McpServer, ACancelledCallStopsIsNeverAnsweredAndServingGoesOn) {
  RecordingBuf answers;
  std::ostream out(&answers);
  mcp::Server server("s", "1", {.workers = 2});
  // It is atomic because the tool writes it on a worker thread and the test reads it after serving
  // ends.
  std::atomic<bool> sawCancel{false};
  // Runs until it is cancelled, as a long transfer would.
  server.addTool({"transfer", "d"}, [&sawCancel](const json&, const mcp::CallContext& call) {
    // This note tells the test the call is running before the cancellation is sent.
    call.progress(1, 10, "started");
    for (int i = 0; i < 1000 && !call.cancelled(); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    sawCancel = call.cancelled();
    call.progress(2, 10, "after the cancellation");
    return mcp::textResult("stopped");
  });
  server.addTool({"quick", "d"}, [](const json&) { return mcp::textResult("quick"); });
  Pipe in;
  std::optional<std::string> error;
  // Serving runs on its own thread so the test can write input in stages while watching the
  // output.
  std::thread serving([&] { error = server.serve(in.readFd(), out); });
  in.write(callWithToken("t", "transfer", "tok"));
  ASSERT_TRUE(answers.waitFor("started", 10s));
  // An unknown request, a cancelled one and a finished one.
  in.write(cancel(99) + cancel("t") + call(2, "quick"));
  ASSERT_TRUE(answers.waitFor(R"("id":2)", 10s));
  // Cancelling a call that was already answered has no effect, and the final quick call shows
  // serving carried on.
  in.write(cancel(2) + call(3, "quick"));
  in.closeWrite();
  serving.join();
  EXPECT_EQ(error, std::nullopt);
  EXPECT_TRUE(sawCancel);
  // Only the first progress note and the two quick answers appear; the cancelled call writes
  // nothing after the cancellation.
  EXPECT_EQ(parseLines(answers.text()),
            (std::vector<json>{progressOf("tok", 1, 10, "started"),
                               mcp::resultResponse(2, textResult("quick")),
                               mcp::resultResponse(3, textResult("quick"))}));
}

TEST(McpServer, ACancelledCallThatHasNotBegunNeverRuns) {
  static auto* gate = new Gate;
  RecordingBuf answers;
  std::ostream out(&answers);
  mcp::Server server("s", "1", {.workers = 1});
  addHangingTool(server, gate);
  std::atomic<int> runs{0};
  server.addTool({"counted", "d"}, [&runs](const json&) {
    ++runs;
    return mcp::textResult("ran");
  });
  Pipe in;
  std::optional<std::string> error;
  std::thread serving([&] { error = server.serve(in.readFd(), out); });
  // The one worker is busy with the first call while the second waits and is cancelled; the
  // ping's answer shows the cancellation has been read.
  in.write(call(1, "hang") + call(2, "counted") + cancel(2) + request("p", "ping"));
  // Waiting for the ping's answer ensures the cancel for call 2 was read before the single worker
  // frees up.
  ASSERT_TRUE(answers.waitFor(R"("id":"p")", 10s));
  // Opening the gate lets call 1 finish; call 2 must then be skipped, never started.
  gate->open();
  in.write(call(3, "counted"));
  in.closeWrite();
  serving.join();
  EXPECT_EQ(error, std::nullopt);
  // Only call 3 ran the counted tool, and call 2 produced neither a run nor an answer.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(parseLines(answers.text()),
            (std::vector<json>{mcp::resultResponse("p", json::object()),
                               mcp::resultResponse(1, textResult("late")),
                               mcp::resultResponse(3, textResult("ran"))}));
}

}  // namespace
