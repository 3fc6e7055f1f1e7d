/*
 * Signs and checks storage URLs: grantURL puts the method, key and expiry of a grant under an
 * HMAC-SHA256 signature, and checkGrant recomputes that signature from what a request carries and
 * compares. The key is one secret row in the database, made on first use, so every URL signed
 * against one database stays checkable there.
 */
#include "devserver/storagegrant.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "devserver/random.h"
#include "devserver/registry.h"

namespace devserver {

namespace {

const Registration kStorageSecret{{
    .schema = R"sql(
CREATE TABLE IF NOT EXISTS storage_secret (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  secret TEXT NOT NULL
);
)sql",
}};

// The value of `name` in a query string of name=value pairs; "" when absent.
std::string queryValue(std::string_view query, std::string_view name) {
  // Pairs are read in order, so a repeated name yields its first value; a bare "expires" with no
  // '=' never matches, and values come back without percent-decoding.
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
  }
  return "";
}

std::optional<int64_t> parseSeconds(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a leading '+', trailing characters or a number beyond int64_t all give nullopt.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string storageSecret(Database& db) {
  return db.transaction([&] {
    // The read and the insert run in one transaction, and the CHECK on id allows one row only.
    if (auto row = db.queryOne("SELECT secret FROM storage_secret WHERE id = 1")) {
      return row->text("secret");
    }
    std::string secret = randomHex(32);
    db.execute("INSERT INTO storage_secret (id, secret) VALUES (1, ?)", {secret});
    return secret;
  });
}

std::string signGrant(const std::string& secret, const StorageGrant& grant) {
  std::string message = fmt::format("{}\n{}\n{}", grant.method, grant.key, grant.expires);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac,
           &size) == nullptr) {
    throw std::runtime_error("signing failed");
  }
  // Each MAC byte becomes two hex digits, so SHA-256's 32 bytes give 64 characters.
  return fmt::format("{:02x}", fmt::join(mac, mac + size, ""));
}

std::string grantURL(const Options& options, Database& db, const StorageGrant& grant) {
  return fmt::format("https://{}:{}{}{}?expires={}&signature={}", options.host, options.port,
                     kStoragePrefix, grant.key, grant.expires, signGrant(storageSecret(db), grant));
}

GrantCheck checkGrant(Database& db, const std::string& method, const std::string& key,
                      const std::string& query, int64_t now) {
  auto expires = parseSeconds(queryValue(query, "expires"));
  std::string signature = queryValue(query, "signature");
  if (!expires) {
    return GrantCheck::Invalid;
  }
  std::string expected = signGrant(storageSecret(db), {method, key, *expires});
  // A missing signature is "" and fails the length test; CRYPTO_memcmp takes the same time
  // wherever the bytes differ.
  if (signature.size() != expected.size() ||
      CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
    return GrantCheck::Invalid;
  }
  // Expiry is judged only once the signature matches, so an altered expires reads as Invalid, not
  // Expired; at now == expires the grant has lapsed.
  return now < *expires ? GrantCheck::Valid : GrantCheck::Expired;
}

}  // namespace devserver
