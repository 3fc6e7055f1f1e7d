#pragma once

// A loopback port that takes connections and never answers: a TLS handshake with it never
// completes.
namespace e2e {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }

 private:
  int port_ = 0;  // set by the socket's making, so before it
  int socket_ = -1;
};

}  // namespace e2e
