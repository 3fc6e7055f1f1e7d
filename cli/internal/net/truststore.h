#pragma once

#include <string>

#include "cli/internal/net/curllib.h"

namespace net {

// The process's one trust store: the system's issuers, looked up one by one as chains need
// them from its hashed certificate directory (or, where it has none, read once from its
// bundle), plus every certificate of the build's extra CA file. Built at the first
// connection and shared by every connection after it. nullptr, with the reason in `*error`,
// when the build's CA file cannot be read.
X509_STORE* trustStore(const CurlLib& lib, std::string* error);

}  // namespace net
