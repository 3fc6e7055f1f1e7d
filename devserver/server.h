#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/controls.h"
#include "devserver/database.h"
#include "devserver/options.h"

// The local stand-in for the hosted service: HTTPS on 127.0.0.1, one thread per connection.
// The end-to-end tests run it in-process and steer it through the test controls below.
namespace devserver {

class Exchange;
class TlsContext;
class TlsStream;

class Server {
 public:
  // Opens the database and creates every family's tables; throws DatabaseError on failure.
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Loads the certificate and listens on 127.0.0.1:port; throws std::runtime_error when
  // either fails.
  void start();
  // Stops accepting, cuts open connections and delays short, and joins every thread.
  void stop();

  const Options& options() const { return options_; }

  // --- Test controls ---

  // Creates the account when new (address lower-cased), sets its handle when one is given,
  // and makes `apiKey` valid for it (a fresh random key when empty). Returns the key.
  std::string seedAccount(const std::string& email, const std::string& handle,
                          const std::string& apiKey = "");
  // The next request for `key` (an action name, or the path of a plain HTTP request) gets
  // this reply instead of being handled. Replies queue up per key and are used once each.
  void scriptReply(const std::string& key, int status, std::string body,
                   std::string contentType = "application/json");
  // The same with a reply that declares `declaredLength` bytes of body but ends, with its
  // connection, after `body`.
  void scriptCutReply(const std::string& key, int status, std::string body, int64_t declaredLength);
  void scriptReply(const std::string& key, ScriptedReply reply);
  // Holds every reply for `key` (action name or path) this long; zero removes the delay.
  void setDelay(const std::string& key, std::chrono::milliseconds delay);
  // Storage takes and sends file bodies at most this many bytes a second (a slow connection
  // to the storage); zero lifts the limit.
  void setStorageRate(int64_t bytesPerSecond);
  // Every request that reached a handler, in the order they arrived.
  std::vector<RecordedRequest> requests() const;
  // The action calls of one action, in order.
  std::vector<RecordedRequest> actionCalls(const std::string& action) const;
  void clearRequests();
  // The newest sign-in code issued for the address.
  std::optional<std::string> latestCode(const std::string& email);
  // Moves the service's clock on (code expiry, rate limits).
  void advanceClock(std::chrono::seconds by);
  // How long an open connection may wait for its next request from now on.
  void setIdleTimeout(std::chrono::milliseconds timeout);
  // What a connection that waited that long is sent before it is closed (many servers send a
  // "408 Request Timeout"); empty: nothing.
  void setIdleFarewell(std::string bytes);
  Database& db() { return *db_; }

 private:
  struct Connection {
    int fd;
    std::thread thread;
  };

  void openListener();
  void acceptLoop();
  void startConnection(int fd);
  void serveConnection(uint64_t id, int fd);
  // Serves one request, reading on from the bytes in `received` (which keeps what arrived
  // beyond it); true when the connection stays open for another.
  bool serveRequest(TlsStream& tls, std::string& received, uint64_t connection, bool mayKeepOpen);
  void dispatch(Exchange& ex);
  void finishConnection(uint64_t id, int fd);
  void reapFinished();

  Options options_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<TlsContext> tls_;
  Controls controls_;

  int listenFd_ = -1;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> idleMillis_;
  bool running_ = false;

  std::mutex connectionsMutex_;
  uint64_t nextConnection_ = 0;
  std::condition_variable connectionsDone_;
  std::map<uint64_t, Connection> connections_;
  std::vector<std::thread> finished_;  // threads that have ended, still to be joined
};

}  // namespace devserver
