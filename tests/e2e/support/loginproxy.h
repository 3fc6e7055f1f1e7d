#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP proxy that asks every client for a login: each request gets a 407 reply
// with a small page, and nothing goes further.
namespace e2e {

class LoginProxy {
 public:
  static constexpr const char* kPage = "<html>sign in to the proxy</html>";

  LoginProxy();
  ~LoginProxy();
  LoginProxy(const LoginProxy&) = delete;
  LoginProxy& operator=(const LoginProxy&) = delete;

  int port() const { return port_; }
  // The first line of each request, in the order they came.
  std::vector<std::string> requestLines() const;

 private:
  void serve();

  int port_ = 0;  // set by the socket's making, so before it
  int socket_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace e2e
