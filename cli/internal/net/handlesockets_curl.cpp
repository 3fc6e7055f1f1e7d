#include "cli/internal/net/handlesockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace net {

namespace {

// Bytes a connection may hold that have not gone out yet. A streamed body is read from its
// source as the socket takes it, so its progress follows what has really left; the kernel's
// own limit would take megabytes at once. Bytes in flight are not held back, so the
// connection's speed stays what the network allows.
constexpr int kUnsentLimit = 128 << 10;

}  // namespace

curl_socket_t HandleSockets::open(void* self, curlsocktype purpose, curl_sockaddr* address) {
  if (purpose != CURLSOCKTYPE_IPCXN) {
    return CURL_SOCKET_BAD;
  }
  auto& sockets = *static_cast<HandleSockets*>(self);
  curl_socket_t socket =
      ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (socket != CURL_SOCKET_BAD) {
    // Where the option is unknown, progress runs ahead of the bytes sent: no reason to fail.
    setsockopt(socket, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
    sockets.sockets_.push_back(socket);
    ++sockets.opened_;
  }
  return socket;
}

int HandleSockets::close(void* self, curl_socket_t socket) {
  auto& sockets = static_cast<HandleSockets*>(self)->sockets_;
  sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
  return ::close(socket);
}

bool HandleSockets::anyWaiting() const {
  std::vector<pollfd> fds;
  for (curl_socket_t socket : sockets_) {
    fds.push_back({socket, POLLIN, 0});
  }
  // Readable, hung up, in error or no longer open: in no case fit to carry a request.
  return !fds.empty() && ::poll(fds.data(), fds.size(), 0) != 0;
}

}  // namespace net
