#pragma once

// Listening sockets of the tests' own stand-in servers.
namespace e2e {

// A socket listening on a free loopback port, which goes to `port`. Throws
// std::runtime_error when none can be made.
int listenOnLoopback(int& port);

}  // namespace e2e
