#include "tests/e2e/support/silentserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace e2e {

SilentServer::SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::listen(socket_, 4) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (socket_ >= 0) {
      ::close(socket_);
    }
    throw std::runtime_error("cannot listen on a loopback port");
  }
  port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() {
  ::close(socket_);
}

}  // namespace e2e
