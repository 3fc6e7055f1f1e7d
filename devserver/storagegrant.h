#pragma once

#include <cstdint>
#include <string>

#include "devserver/database.h"
#include "devserver/options.h"

// Storage URLs: each carries a grant for one method on one stored object until a moment,
// signed with HMAC-SHA256 under a secret of this server, so a URL can neither be forged nor
// turned to another object or method.
namespace devserver {

struct StorageGrant {
  std::string method;   // "PUT" or "GET"
  std::string key;      // the object's storage key
  int64_t expires = 0;  // Unix seconds
};

// Where storage URLs live on this server.
inline constexpr const char* kStoragePrefix = "/storage/";

enum class GrantCheck { Valid, Expired, Invalid };

// The server's signing secret: random, made on first use and kept in its database.
std::string storageSecret(Database& db);
// The grant's signature under `secret`, lower-case hex.
std::string signGrant(const std::string& secret, const StorageGrant& grant);
// The URL on this server that carries the grant.
std::string grantURL(const Options& options, Database& db, const StorageGrant& grant);
// Whether a request for `method` on `key` with this query string carries a valid grant at
// `now`.
GrantCheck checkGrant(Database& db, const std::string& method, const std::string& key,
                      const std::string& query, int64_t now);

}  // namespace devserver
