#pragma once

#include <string>
#include <string_view>

#include "cli/internal/net/curllib.h"

namespace net {

// The process's one trust store: the system's issuers, looked up one by one as chains need
// them from its hashed certificate directory (or, where a lookup there can find nothing, read
// once from its bundle), plus every certificate of the build's extra CA file. Built at the
// first connection and shared by every connection after it. nullptr, with the reason in
// `*error`, when the build's CA file cannot be read.
X509_STORE* trustStore(const CurlLib& lib, std::string* error);

// Where the system's issuers are read from. Some systems keep a certificate directory without
// the hashed names a lookup needs, and their issuers in the bundle only.
enum class SystemIssuers {
  HashedDirectory,  // looked up by name as chains need them
  Bundle,           // read whole, once
  None,             // neither: only the build's own CA is trusted
};
SystemIssuers systemIssuers(bool directoryHasHashedNames, bool bundleExists);

// Whether a file name is one a hashed lookup reads: eight hexadecimal digits (the subject's
// hash), a dot and a sequence number.
bool isHashedCertificateName(std::string_view name);
// Whether the directory holds such a name; false when there is no such directory.
bool hasHashedCertificates(const std::string& dir);

}  // namespace net
