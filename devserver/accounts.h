#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/database.h"
#include "devserver/registry.h"

// Accounts and their API keys. Only a digest of each key is stored.
namespace devserver {

// The service's form of an address: ASCII letters lower-cased.
std::string canonicalEmail(std::string_view email);

std::optional<Account> findAccountByKey(Database& db, const std::string& apiKey);
std::optional<Account> findAccountByEmail(Database& db, const std::string& email);
std::optional<Account> findAccountByHandle(Database& db, const std::string& handle);

// The account of this address, created when new.
Account ensureAccount(Database& db, const std::string& email, int64_t now);
void setAccountHandle(Database& db, int64_t accountId, const std::string& handle);
// Moves the account to another (canonical) address; its keys stay valid.
void setAccountEmail(Database& db, int64_t accountId, const std::string& email);

// Makes a fresh random key (32 hex characters) valid for the account and returns it.
std::string issueApiKey(Database& db, int64_t accountId, int64_t now);
// Makes a given key valid for the account (tests and seeding).
void addApiKey(Database& db, int64_t accountId, const std::string& apiKey, int64_t now);

}  // namespace devserver
