#pragma once

#include <chrono>
#include <string>

namespace devserver {

struct Options {
  int port = 0;
  std::string host = "127.0.0.1";  // how the URLs it hands out name this server
  std::string certFile;            // PEM
  std::string keyFile;             // PEM
  std::string dbPath = ":memory:";
  std::string dataDir;    // where stored files live
  std::string releases;   // the release folder served under /task/latest/; "" = <dataDir>/releases
  std::string codesFile;  // each sign-in code is appended here as "<email> <code>"; "" = none
  // A connection is kept open for further requests until it has been idle this long, or has
  // carried this many requests.
  std::chrono::milliseconds idleTimeout{15000};
  int maxRequestsPerConnection = 100;
};

}  // namespace devserver
