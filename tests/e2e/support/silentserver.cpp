/*
 * Holds a loopback listening socket open for the object's lifetime and closes it on destruction.
 */
#include "tests/e2e/support/silentserver.h"

#include <unistd.h>

#include "tests/e2e/support/loopback.h"

namespace e2e {

SilentServer::SilentServer() : socket_(listenOnLoopback(port_)) {}

SilentServer::~SilentServer() {
  ::close(socket_);
}

}  // namespace e2e
