#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/deps.h"
#include "cli/internal/config/config.h"
#include "cli/internal/dates/dates.h"
#include "cli/internal/net/http.h"

// A scripted service for unit tests, and the Deps of a command, tool or board built around it:
// what the code under test sent, and what it printed, without a network.
namespace testsupport {

using json = nlohmann::json;

// The service's address in these tests; other addresses are storage or release URLs.
inline constexpr const char* kServiceURL = "https://svc.test/";

struct SentCall {
  std::string action;
  json data;
};

// Answers each action with its scripted reply data (or error), recording every call. Any
// other exchange (a storage or manifest URL) gets its scripted body, or 404.
class FakeService : public net::Transport {
 public:
  net::Response send(const net::Request& req) const override {
    std::lock_guard lock(mutex_);
    net::Response resp;
    if (req.url != kServiceURL) {
      urls_.push_back(req.method + " " + req.url);
      auto page = pages_.find(req.url);
      resp.status = page == pages_.end() ? 404 : 200;
      std::string body = page == pages_.end() ? "" : page->second;
      if (resp.status == 200 && req.sink && !req.sink(body.data(), body.size())) {
        resp.failure = net::Failure::Aborted;
      } else if (resp.status != 200 || !req.sink) {
        resp.body = body;
      }
      return resp;
    }
    json envelope = json::parse(req.body);
    const std::string action = envelope["action"];
    calls_.push_back({action, envelope["data"]});
    resp.status = 200;
    if (auto error = errors_.find(action); error != errors_.end()) {
      resp.body = json{{"success", false}, {"error", error->second}}.dump();
      resp.status = 400;
      return resp;
    }
    auto reply = replies_.find(action);
    resp.body =
        json{{"success", true}, {"data", reply == replies_.end() ? json() : reply->second}}.dump();
    return resp;
  }

  void reply(const std::string& action, json data) {
    std::lock_guard lock(mutex_);
    replies_[action] = std::move(data);
    errors_.erase(action);
  }
  void fail(const std::string& action, const std::string& message) {
    std::lock_guard lock(mutex_);
    errors_[action] = message;
  }
  // The body a GET of `url` answers with (status 200).
  void page(const std::string& url, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[url] = std::move(body);
  }
  std::vector<SentCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // "METHOD url" of every exchange with another address than the service's.
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    urls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<SentCall> calls_;
  mutable std::vector<std::string> urls_;
  std::map<std::string, json> replies_;
  std::map<std::string, std::string> errors_;
  std::map<std::string, std::string> pages_;
};

// A configuration kept in memory: `saved` counts the saves, and `saveError`, when set, is
// what every save fails with (leaving the record as the operation changed it, like a failed
// file write).
class MemoryStore : public config::Store {
 public:
  explicit MemoryStore(config::Config& record) : record_(record) {}
  config::Config& record() override { return record_; }
  outcome::Error save(const config::Config& c) override {
    if (saveError) {
      return saveError;
    }
    if (&c != &record_) {
      record_ = c;
    }
    ++saved;
    return std::nullopt;
  }

  int saved = 0;
  outcome::Error saveError;

 private:
  config::Config& record_;
};

// The outside world of one test: the fake service, a configuration record of its own (signed
// in) kept in memory, scripted input, captured output, a fixed clock and an 80-column terminal.
// `deps` hands them to the code under test; a test may replace any of its members.
struct FakeWorld {
  FakeWorld() {
    cfg.Email = "me@example.com";
    cfg.APIKey = "key";
  }
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  // The calls of one action, in order.
  std::vector<SentCall> calls(const std::string& action) const {
    std::vector<SentCall> matching;
    for (const SentCall& call : service->calls()) {
      if (call.action == action) {
        matching.push_back(call);
      }
    }
    return matching;
  }

  config::Config cfg;
  MemoryStore store{cfg};
  std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  dates::Date today{2026, 3, 6};  // a Friday
  int64_t now = 1772755200;       // 2026-03-06 00:00 UTC
  int width = 80;
  cmd::Deps deps{[this] { return api::Client(kServiceURL, service, cfg); },
                 [this]() -> std::shared_ptr<const net::Transport> { return service; },
                 [this]() -> config::Store& { return store; },
                 [this] { return now; },
                 [this] { return today; },
                 [this] { return width; },
                 in,
                 out,
                 err};
};

}  // namespace testsupport
