/*
 * Builds, once per process, the X509 certificate store that connections verify against, through
 * the function table in CurlLib. build creates the store, adds the system's issuers by the method
 * systemIssuers chooses, then loads the build's extra CA file. trustStore keeps the first outcome,
 * store or error, for every later call.
 */
#include "cli/internal/net/truststore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/internal/buildinfo.h"

namespace net {
namespace {

struct Built {
  X509_STORE* store = nullptr;
  std::string error;
};

// Issuers are read from the directory only when a chain names them, and kept in the store.
bool addSystemIssuers(const CurlLib& lib, X509_STORE* store) {
  const char* dir = lib.X509_get_default_cert_dir();
  const char* bundle = lib.X509_get_default_cert_file();
  std::error_code ec;
  // A directory with hashed names wins over the bundle. A missing directory, no hashed names or a
  // missing bundle moves on to the next choice.
  switch (systemIssuers(dir != nullptr && hasHashedCertificates(dir),
                        bundle != nullptr && std::filesystem::exists(bundle, ec))) {
    case SystemIssuers::HashedDirectory: {
      X509_LOOKUP* lookup = lib.X509_STORE_add_lookup(store, lib.X509_LOOKUP_hash_dir());
      return lookup != nullptr &&
             lib.X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, dir, X509_FILETYPE_PEM, nullptr) == 1;
    }
    case SystemIssuers::Bundle:
      return lib.X509_STORE_load_file(store, bundle) == 1;
    // Having no system issuers is not an error: the store then trusts only the build's CA file.
    case SystemIssuers::None:
      break;
  }
  return true;
}

Built build(const CurlLib& lib) {
  Built out;
  X509_STORE* store = lib.X509_STORE_new();
  if (store == nullptr || !addSystemIssuers(lib, store)) {
    out.error = "cannot set up the system's trusted certificates";
  } else if (const std::string extra(buildinfo::caBundle());
             !extra.empty() && lib.X509_STORE_load_file(store, extra.c_str()) != 1) {
    out.error = "cannot read the CA file " + extra;
  } else {
    out.store = store;
  }
  // Runs on every outcome and leaves the library's error queue empty after these setup calls.
  lib.ERR_clear_error();
  return out;
}

}  // namespace

SystemIssuers systemIssuers(bool directoryHasHashedNames, bool bundleExists) {
  if (directoryHasHashedNames) {
    return SystemIssuers::HashedDirectory;
  }
  return bundleExists ? SystemIssuers::Bundle : SystemIssuers::None;
}

bool isHashedCertificateName(std::string_view name) {
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // "0a1b2c3d.0" passes. Uppercase hex digits fail, and so does a missing sequence number, as in
  // "0a1b2c3d.".
  return name.size() > 9 && std::all_of(name.begin(), name.begin() + 8, isHex) && name[8] == '.' &&
         std::all_of(name.begin() + 9, name.end(), isDigit);
}

bool hasHashedCertificates(const std::string& dir) {
  std::error_code ec;
  // A directory that cannot be opened gives false at once, and a read error ends the scan with
  // only the names seen so far.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (isHashedCertificateName(it->path().filename().string())) {
      return true;
    }
  }
  return false;
}

X509_STORE* trustStore(const CurlLib& lib, std::string* error) {
  // Never destroyed: connections on abandoned background threads may use it until exit.
  static const Built& built = *new Built(build(lib));
  // `built` is set by the first call using that call's lib. Later calls get the same store or
  // error whatever lib they pass.
  if (built.store == nullptr) {
    *error = built.error;
  }
  return built.store;
}

}  // namespace net
