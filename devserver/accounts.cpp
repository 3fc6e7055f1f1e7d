/*
 * Stores accounts and their API keys in the devserver database and looks them up. Keys are kept
 * only as SHA-256 hex digests, so a lookup by key hashes the presented key and joins to its
 * account. Emails are stored and searched in a lower-cased form. The lookups share one
 * query-and-map path, and ensureAccount runs its find-or-insert inside one transaction.
 */
#include "devserver/accounts.h"

#include <algorithm>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "devserver/random.h"

namespace devserver {

namespace {

// Each key digest belongs to one account and is deleted with it; email is unique, and handle is
// unique but may be left unset.
const Registration kAccounts{{
    .schema = R"(
      CREATE TABLE IF NOT EXISTS accounts (
        id INTEGER PRIMARY KEY,
        email TEXT NOT NULL UNIQUE,
        handle TEXT UNIQUE,
        created_at INTEGER NOT NULL
      );
      CREATE TABLE IF NOT EXISTS api_keys (
        key_digest TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL
      );
    )",
}};

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // A failed digest throws rather than yielding a string.
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte gives two lowercase hex characters, so a SHA-256 digest gives 64.
    out += fmt::format("{:02x}", digest[i]);
  }
  return out;
}

Account accountFrom(const Row& row) {
  return Account{row.integer("id"), row.text("email"), row.text("handle")};
}

std::optional<Account> findAccount(Database& db, std::string_view sql, const std::string& value) {
  auto row = db.queryOne(sql, {value});
  if (!row) {
    return std::nullopt;
  }
  return accountFrom(*row);
}

}  // namespace

std::string canonicalEmail(std::string_view email) {
  std::string out(email);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

std::optional<Account> findAccountByKey(Database& db, const std::string& apiKey) {
  // An empty key is never hashed and never matches.
  if (apiKey.empty()) {
    return std::nullopt;
  }
  return findAccount(db,
                     "SELECT a.id, a.email, a.handle FROM api_keys k "
                     "JOIN accounts a ON a.id = k.account_id WHERE k.key_digest = ?",
                     sha256Hex(apiKey));
}

std::optional<Account> findAccountByEmail(Database& db, const std::string& email) {
  return findAccount(db, "SELECT id, email, handle FROM accounts WHERE email = ?",
                     canonicalEmail(email));
}

std::optional<Account> findAccountByHandle(Database& db, const std::string& handle) {
  return findAccount(db, "SELECT id, email, handle FROM accounts WHERE handle = ?", handle);
}

Account ensureAccount(Database& db, const std::string& email, int64_t now) {
  return db.transaction([&] {
    if (auto existing = findAccountByEmail(db, email)) {
      return *existing;
    }
    std::string canonical = canonicalEmail(email);
    int64_t id =
        db.insert("INSERT INTO accounts (email, created_at) VALUES (?, ?)", {canonical, now});
    // A new account's handle column is left unset, and the returned handle is empty.
    return Account{id, canonical, ""};
  });
}

void setAccountHandle(Database& db, int64_t accountId, const std::string& handle) {
  db.execute("UPDATE accounts SET handle = ? WHERE id = ?", {handle, accountId});
}

void setAccountEmail(Database& db, int64_t accountId, const std::string& email) {
  // The address is stored exactly as given, so it must already be canonical for findAccountByEmail
  // to find it.
  db.execute("UPDATE accounts SET email = ? WHERE id = ?", {email, accountId});
}

std::string issueApiKey(Database& db, int64_t accountId, int64_t now) {
  // The plain key is returned to the caller; only its digest is stored.
  std::string key = randomHex(16);
  addApiKey(db, accountId, key, now);
  return key;
}

void addApiKey(Database& db, int64_t accountId, const std::string& apiKey, int64_t now) {
  // OR REPLACE points an existing key at this account instead of failing on the duplicate digest.
  db.execute(
      "INSERT OR REPLACE INTO api_keys (key_digest, account_id, created_at) "
      "VALUES (?, ?, ?)",
      {sha256Hex(apiKey), accountId, now});
}

}  // namespace devserver
