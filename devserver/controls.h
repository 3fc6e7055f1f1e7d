#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/httpmessage.h"

// What tests steer and observe: scripted replies, delays, the log of requests, the clock.
// Shared by every request thread.
namespace devserver {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;
  Headers headers;          // names lower-cased
  std::string body;         // the body when it was read whole; empty when it was streamed
  std::string action;       // the envelope's action, for action calls
  nlohmann::json data;      // the envelope's data, for action calls; null otherwise
  uint64_t connection = 0;  // the connection it came on, numbered from 0 as they were accepted
};

struct ScriptedReply {
  int status = 200;  // 0: the connection is closed without any answer
  std::string body{};
  std::string contentType = "application/json";
  // A length declared beyond the body's: the connection ends after the body, cut short.
  int64_t declaredLength = -1;
  // This many blanks follow `body` in the reply, made as they are sent: a body larger than
  // memory, which goes on until the client stops reading.
  int64_t filler = 0;
  // Bytes sent on the connection right after the reply, as a server that answers twice does.
  std::string unasked{};
};

class Controls {
 public:
  // `key` is an action name or a request path.
  void scriptReply(const std::string& key, ScriptedReply reply);
  std::optional<ScriptedReply> takeScriptedReply(const std::string& key);
  // A zero delay removes it.
  void setDelay(const std::string& key, std::chrono::milliseconds delay);
  std::chrono::milliseconds delayFor(const std::string& key) const;
  // Storage moves file bodies at most this many bytes a second; 0 = as fast as it can.
  void setStorageRate(int64_t bytesPerSecond);
  int64_t storageRate() const;

  void record(RecordedRequest request);
  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // The service's clock in Unix seconds: the system clock plus what tests moved it on by.
  int64_t now() const;
  void advanceClock(std::chrono::seconds by);

  // What an idle connection is sent before it is closed; empty: nothing.
  void setIdleFarewell(std::string bytes);
  std::string idleFarewell() const;

  // Waits for `d`, cut short when the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds d);
  void setStopping(bool stopping);

 private:
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, std::deque<ScriptedReply>> scripted_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::vector<RecordedRequest> requests_;
  std::chrono::seconds clockOffset_{0};
  std::string idleFarewell_;
  int64_t storageRate_ = 0;
};

}  // namespace devserver
