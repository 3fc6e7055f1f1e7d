/*
 * Runs a loopback HTTP proxy on its own thread that answers each connection with one fixed 407
 * reply and then closes it. The constructor opens the socket before starting serve(). The
 * destructor sets stopping_ and joins the thread. requestLines copies the recorded first lines
 * under the mutex that serve() also takes.
 */
#include "tests/e2e/support/loginproxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

#include <fmt/format.h>

#include "tests/e2e/support/loopback.h"

namespace e2e {

LoginProxy::LoginProxy() : socket_(listenOnLoopback(port_)) {
  thread_ = std::thread([this] { serve(); });
}

LoginProxy::~LoginProxy() {
  stopping_ = true;
  thread_.join();
  ::close(socket_);
}

std::vector<std::string> LoginProxy::requestLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void LoginProxy::serve() {
  const std::string reply = fmt::format(
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
      "realm=\"test\"\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      std::string_view(kPage).size(), kPage);
  // The 100 ms poll lets the loop see stopping_ within that time even when no client comes.
  while (!stopping_) {
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) {
      continue;
    }
    const int client = ::accept(socket_, nullptr, nullptr);
    if (client < 0) {
      continue;
    }
    std::string head;
    char buf[4096];
    // The request head is read up to its blank line; a peer that stays quiet for 5 s or closes
    // ends the read with what arrived.
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd readable{client, POLLIN, 0};
      const ssize_t got = ::poll(&readable, 1, 5000) > 0 ? ::read(client, buf, sizeof buf) : 0;
      if (got <= 0) {
        break;
      }
      head.append(buf, static_cast<size_t>(got));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A line is recorded for every accepted connection, empty when nothing came.
      lines_.push_back(head.substr(0, head.find("\r\n")));
    }
    (void)!::write(client, reply.data(), reply.size());
    ::close(client);
  }
}

}  // namespace e2e
