/*
 * Stores one-time sign-in codes in the login_codes table, which is registered with its schema
 * here. issueLoginCode rate-limits and then inserts a code, redeemLoginCode marks a matching fresh
 * code used, and latestLoginCode reads back the newest one. All three match the address string
 * exactly as it is passed in.
 */
#include "devserver/logincodes.h"

#include "devserver/random.h"
#include "devserver/registry.h"

namespace devserver {

namespace {

const Registration kLoginCodes{{
    .schema = R"(
      CREATE TABLE IF NOT EXISTS login_codes (
        id INTEGER PRIMARY KEY,
        email TEXT NOT NULL,
        code TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        used INTEGER NOT NULL DEFAULT 0
      );
      CREATE INDEX IF NOT EXISTS login_codes_email ON login_codes (email, created_at);
    )",
}};

}  // namespace

std::optional<std::string> issueLoginCode(Database& db, const std::string& email, int64_t now) {
  return db.transaction([&]() -> std::optional<std::string> {
    // Counting and inserting inside one transaction keeps the count and the new row together. With
    // the 600-second lifetime and now = 1000, only codes created after 400 count, and five such
    // codes refuse a sixth.
    auto recent =
        db.queryOne("SELECT COUNT(*) AS n FROM login_codes WHERE email = ? AND created_at > ?",
                    {email, now - kCodeLifetimeSeconds});
    if (recent && recent->integer("n") >= kMaxCodesPerLifetime) {
      return std::nullopt;
    }
    std::string code = randomDigits(6);
    db.execute("INSERT INTO login_codes (email, code, created_at) VALUES (?, ?, ?)",
               {email, code, now});
    return code;
  });
}

bool redeemLoginCode(Database& db, const std::string& email, const std::string& code, int64_t now) {
  // The strict comparison means a code exactly 600 seconds old is expired. The used = 0 condition
  // makes a second redemption change no row, so it returns false.
  return db.execute(
             "UPDATE login_codes SET used = 1 WHERE email = ? AND code = ? AND used = 0 "
             "AND created_at > ?",
             {email, code, now - kCodeLifetimeSeconds}) > 0;
}

std::optional<std::string> latestLoginCode(Database& db, const std::string& email) {
  auto row = db.queryOne(
      "SELECT code FROM login_codes WHERE email = ? ORDER BY created_at DESC, id DESC LIMIT 1",
      {email});
  if (!row) {
    return std::nullopt;
  }
  return row->text("code");
}

}  // namespace devserver
