#pragma once

#include <cstddef>

#include "devserver/server.h"

namespace e2e {

// How many action calls reached the service; manifest and storage requests are left out.
inline size_t actionCount(const devserver::Server& server) {
  size_t n = 0;
  for (const auto& request : server.requests()) {
    n += request.action.empty() ? 0 : 1;
  }
  return n;
}

}  // namespace e2e
