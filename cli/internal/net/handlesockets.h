#pragma once

#include <cstdint>
#include <vector>

#include "cli/internal/net/curllib.h"

namespace net {

// The sockets of the connections one libcurl handle keeps open. libcurl opens and closes them
// through the callbacks below, so that a connection kept for a later exchange can be looked
// at before it carries one, and so that none is inherited by the programs the client starts.
class HandleSockets {
 public:
  // For CURLOPT_OPENSOCKETFUNCTION and CURLOPT_CLOSESOCKETFUNCTION, with this object as
  // their data: sockets are made close-on-exec and queue little beyond what is in flight.
  static curl_socket_t open(void* self, curlsocktype purpose, curl_sockaddr* address);
  static int close(void* self, curl_socket_t socket);

  // Whether any of them has bytes waiting or has been closed by the server. An idle
  // connection has nothing to say: whatever waits there (a "408 Request Timeout" sent before
  // hanging up, a reply nobody asked for) would be taken for the answer to the next request.
  bool anyWaiting() const;
  // How many sockets have been opened so far, to tell a new connection from a kept one.
  uint64_t opened() const { return opened_; }

 private:
  std::vector<curl_socket_t> sockets_;
  uint64_t opened_ = 0;
};

}  // namespace net
