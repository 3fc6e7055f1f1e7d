/*
 * Handles sign-in by one-time code and the account's own settings. A code is issued by
 * issueLoginCode, which can refuse it when an address asks too often, and is "delivered" by
 * writing it to stderr and appending it to the codes file. user.verify redeems the code and hands
 * out an API key; changing the address runs the same code flow against the new address. Checks
 * that compare against other accounts run inside a transaction together with the write they guard.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "devserver/accounts.h"
#include "devserver/logincodes.h"
#include "devserver/registry.h"

// Sign-in by mailed code, and the account's own details. There is no mail here: a code is
// "delivered" to the server's log and appended to the codes file.
namespace devserver {

namespace {

using nlohmann::json;

bool isHandleChar(char c) {
  // ASCII only, so upper-case letters and anything outside a-z, 0-9, '_' and '-' are refused.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isValidHandle(const std::string& handle) {
  // "ab" passes; "a", "Bob" and a 31-character name fail.
  return handle.size() >= 2 && handle.size() <= 30 &&
         std::all_of(handle.begin(), handle.end(), isHandleChar);
}

void deliverCode(const Options& options, const std::string& email, const std::string& code) {
  std::fprintf(stderr, "devserver: sign-in code for %s: %s\n", email.c_str(), code.c_str());
  if (options.codesFile.empty()) {
    return;
  }
  std::string line = fmt::format("{} {}\n", email, code);
  // Opened in append mode for each code, created with mode 0600 when missing; the whole line goes
  // out in one write.
  int fd = ::open(options.codesFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // A failed open or short write is reported on stderr but does not fail the request, since the
  // code is already in the log.
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "devserver: cannot write to %s\n", options.codesFile.c_str());
  }
  if (fd >= 0) {
    ::close(fd);
  }
}

std::string requiredEmail(const json& data) {
  // Unlike newEmailFor, this does not require an '@'.
  std::string email = canonicalEmail(textField(data, "email"));
  if (email.empty()) {
    throw ActionError(400, "Email is required");
  }
  return email;
}

json accountRecord(const Account& account) {
  return {{"email", account.email}, {"handle", account.handle}};
}

// Mails a fresh one-time code to the address, unless it has asked for too many lately.
void sendCode(Context& ctx, const std::string& email) {
  auto code = issueLoginCode(ctx.db, email, ctx.now());
  if (!code) {
    // issueLoginCode returns no code when the address has hit its limit at ctx.now().
    throw ActionError(429, "Too many code requests. Try again later.");
  }
  deliverCode(ctx.options, email, *code);
}

json login(Context& ctx, const json& data) {
  std::string email = requiredEmail(data);
  // The code goes out before the account is ensured, and the account is created even for an
  // address never seen before.
  sendCode(ctx, email);
  ensureAccount(ctx.db, email, ctx.now());
  return {{"email", email}};
}

json verify(Context& ctx, const json& data) {
  std::string email = requiredEmail(data);
  std::string code = textField(data, "code");
  return ctx.db.transaction([&] {
    // The code is redeemed inside the transaction, so the account lookup and the API key come from
    // the same atomic step; each verify issues a fresh key.
    if (code.empty() || !redeemLoginCode(ctx.db, email, code, ctx.now())) {
      throw ActionError(400, "Invalid or expired code");
    }
    Account account = ensureAccount(ctx.db, email, ctx.now());
    json record = accountRecord(account);
    record["api_key"] = issueApiKey(ctx.db, account.id, ctx.now());
    return record;
  });
}

json me(Context& ctx, const json&) {
  return accountRecord(ctx.caller());
}

json setHandle(Context& ctx, const json& data) {
  const Account& me = ctx.caller();
  std::string handle = textField(data, "handle");
  if (!isValidHandle(handle)) {
    throw ActionError(
        400, "Invalid handle: use 2-30 characters: lower-case letters, digits, '_' or '-'");
  }
  ctx.db.transaction([&] {
    // Taking the handle you already hold is allowed and simply sets it again.
    auto holder = findAccountByHandle(ctx.db, handle);
    if (holder && holder->id != me.id) {
      throw ActionError(409, fmt::format("Handle @{} is already taken", handle));
    }
    setAccountHandle(ctx.db, me.id, handle);
  });
  return {{"handle", handle}};
}

// The address the caller asks to move to, when it is well-formed and nobody else's.
std::string newEmailFor(Context& ctx, const json& data) {
  std::string email = canonicalEmail(textField(data, "new_email"));
  if (email.empty()) {
    throw ActionError(400, "New email is required");
  }
  if (email.find('@') == std::string::npos) {
    throw ActionError(400, fmt::format("Invalid email: {}", email));
  }
  auto holder = findAccountByEmail(ctx.db, email);
  // Your own address gets 400 and another account's gets 409, so the caller can tell the two cases
  // apart.
  if (holder && holder->id == ctx.caller().id) {
    throw ActionError(400, "That is already your email");
  }
  if (holder) {
    throw ActionError(409, fmt::format("{} is already in use by another account", email));
  }
  return email;
}

// The code goes to the new address: whoever reads it there owns that mailbox.
json changeEmail(Context& ctx, const json& data) {
  std::string email = newEmailFor(ctx, data);
  sendCode(ctx, email);
  return {{"new_email", email}};
}

json confirmChangeEmail(Context& ctx, const json& data) {
  std::string code = textField(data, "code");
  return ctx.db.transaction([&] {
    // Checked again at confirmation, so an address claimed by someone else since the code was sent
    // is refused.
    std::string email = newEmailFor(ctx, data);
    if (code.empty() || !redeemLoginCode(ctx.db, email, code, ctx.now())) {
      throw ActionError(400, "Invalid or expired code");
    }
    setAccountEmail(ctx.db, ctx.caller().id, email);
    return json{{"email", email}};
  });
}

// Only login and verify are Public; the other actions need a signed-in caller.
const Registration kUsers{{
    .actions =
        {
            {"user.login", login, Access::Public},
            {"user.verify", verify, Access::Public},
            {"user.me", me},
            {"user.set_handle", setHandle},
            {"user.change_email", changeEmail},
            {"user.confirm_change_email", confirmChangeEmail},
        },
}};

}  // namespace

}  // namespace devserver
