/*
 * Drives HandleSockets through its static open and close, which take the object as their first
 * argument and have the shape of libcurl's open-socket and close-socket callbacks. A Listener
 * supplies a loopback address in curl_sockaddr form. opened() counts sockets opened, and closing
 * one does not lower it. anyWaiting() reports whether a socket still open has input or a hangup
 * pending.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "cli/internal/net/handlesockets.h"

namespace {

// A loopback listener and the address libcurl would hand the socket callback for it.
struct Listener {
  // The address is zeroed, so binding to port 0 lets the kernel pick a free port. getsockname then
  // reads the real port back into target.
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd, 4);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    target.family = AF_INET;
    target.socktype = SOCK_STREAM;
    target.protocol = 0;
    target.addrlen = len;
    std::memcpy(&target.addr, &addr, len);
  }
  ~Listener() { ::close(fd); }

  int fd;
  curl_sockaddr target{};
};

// Waits until what the server sent has reached the socket.
void awaitInput(int fd) {
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 5000);
}

TEST(HandleSockets, SocketsAreCloseOnExecAndCounted) {
  Listener listener;
  net::HandleSockets sockets;
  curl_socket_t s = net::HandleSockets::open(&sockets, CURLSOCKTYPE_IPCXN, &listener.target);
  ASSERT_NE(s, CURL_SOCKET_BAD);
  EXPECT_TRUE(::fcntl(s, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(sockets.opened(), 1u);
  // Only a connection socket (CURLSOCKTYPE_IPCXN) is opened. An accept request gets
  // CURL_SOCKET_BAD and is not counted.
  EXPECT_EQ(net::HandleSockets::open(&sockets, CURLSOCKTYPE_ACCEPT, &listener.target),
            CURL_SOCKET_BAD);
  EXPECT_EQ(net::HandleSockets::close(&sockets, s), 0);
  // The count still reads 1 after the close, because it records sockets opened rather than sockets
  // open.
  EXPECT_EQ(sockets.opened(), 1u);
  EXPECT_FALSE(sockets.anyWaiting());
}

// An idle connection is fit for another request only while the server has said nothing.
TEST(HandleSockets, AnythingFromTheServerOnAnIdleConnectionShows) {
  Listener listener;
  net::HandleSockets sockets;
  curl_socket_t s = net::HandleSockets::open(&sockets, CURLSOCKTYPE_IPCXN, &listener.target);
  ASSERT_EQ(::connect(s, &listener.target.addr, listener.target.addrlen), 0);
  int server = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(server, 0);
  EXPECT_FALSE(sockets.anyWaiting());

  // Twelve unread bytes on the idle connection are enough for anyWaiting to report true; reading
  // them clears it.
  ASSERT_EQ(::write(server, "HTTP/1.1 408", 12), 12);
  awaitInput(s);
  EXPECT_TRUE(sockets.anyWaiting());
  char buf[16];
  ASSERT_EQ(::read(s, buf, sizeof buf), 12);
  EXPECT_FALSE(sockets.anyWaiting());

  ::close(server);  // hung up
  // A hangup also shows as waiting, since the socket polls readable at end of stream. Once the
  // socket is closed through close(), it is no longer watched.
  awaitInput(s);
  EXPECT_TRUE(sockets.anyWaiting());
  net::HandleSockets::close(&sockets, s);
  EXPECT_FALSE(sockets.anyWaiting());
}

}  // namespace
