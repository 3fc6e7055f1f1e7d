#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/database.h"

// One-time sign-in codes: six digits, valid for ten minutes, usable once.
namespace devserver {

inline constexpr int64_t kCodeLifetimeSeconds = 10 * 60;
// At most this many codes per address within one lifetime.
inline constexpr int64_t kMaxCodesPerLifetime = 5;

// Stores a new code for the (canonical) address; nullopt when the address has asked for too
// many codes lately.
std::optional<std::string> issueLoginCode(Database& db, const std::string& email, int64_t now);
// Uses up the code when it is valid for the address; false otherwise.
bool redeemLoginCode(Database& db, const std::string& email, const std::string& code, int64_t now);
// The newest code issued for the address, used or not.
std::optional<std::string> latestLoginCode(Database& db, const std::string& email);

}  // namespace devserver
