// Signing in by mailed code, signing out, the account's email, the handle and email aliases,
// seen from the real binary.

#include <string>
#include <vector>

#include "cli/internal/config/config.h"
#include "cli/internal/text/lower.h"
#include "tests/e2e/support/actioncount.h"
#include "tests/e2e/support/attachments.h"
#include "tests/e2e/support/fixture.h"
#include "tests/e2e/support/https.h"

namespace {

using nlohmann::json;

class AccountsTest : public e2e::Test {
 protected:
  // Has the service mail a code to the address and returns it. Codes stay valid until used
  // or expired, so a command that asks for another one still accepts this one.
  std::string mailedCode(const std::string& email) {
    EXPECT_EQ(e2e::postAction("user.login", json{{"email", email}}.dump()).status, 200);
    // A missing code becomes an empty string, so the test then fails at the code prompt rather
    // than here.
    return server().latestCode(email).value_or("");
  }

  std::string configWith(const std::string& email, const std::string& key,
                         const std::string& handle) {
    // The update-check fields and the single alias are not sign-in data; tests compare them after
    // login and logout to see what each command keeps.
    config::Config c;
    c.Email = email;
    c.APIKey = key;
    c.Handle = handle;
    c.UpdateLastCheck = 1700000000;
    c.UpdateLatestVersion = "1.2.3";
    c.Aliases = {{"bob", "bob@example.com"}};
    return config::encode(c);
  }
};

// Printed after sign-in when the account has no handle; the handle prompt that follows it is the
// bare "@" seen in the expected outputs.
const std::string kChooseHandle =
    "\nChoose your handle (like @tovi on Twitter).\n"
    "This is how team members will find and assign tasks to you.\n";

TEST_F(AccountsTest, SignsInWithTheMailedCodeAndChoosesAHandle) {
  // No credentials, but the update cache and the alias are present, so the test can later see that
  // sign-in keeps them.
  writeConfig(configWith("", "", ""));
  const std::string before = readConfig();

  // "-e" supplies the address; the single empty line answers the code prompt, which the client
  // refuses before asking the service to verify anything.
  auto noCode = run({"login", "-e", "Ana@Example.com"}, "\n");
  EXPECT_EQ(noCode.status, 1);
  // Typed input is not echoed, so the output ends with the "Code: " prompt and no line feed.
  EXPECT_EQ(noCode.out, "Verification code sent to Ana@Example.com\nCode: ");
  EXPECT_EQ(noCode.err, "Error: Code is required\n");
  // Compared byte for byte: the failed run must not even rewrite the file.
  EXPECT_EQ(readConfig(), before) << "nothing stored without a confirmed code";
  ASSERT_EQ(server().actionCalls("user.login").size(), 1u);
  // The address reaches the service exactly as typed, capitals included.
  EXPECT_EQ(server().actionCalls("user.login")[0].data, json({{"email", "Ana@Example.com"}}));
  EXPECT_TRUE(server().actionCalls("user.verify").empty());

  // The service keeps the code under the lowercased address.
  const std::string code = server().latestCode("ana@example.com").value_or("");
  ASSERT_EQ(code.size(), 6u);
  // Without -e the client asks for the address; its surrounding spaces are dropped, and "@Ana"
  // becomes the handle "ana", with the @ removed and the letters lowered.
  auto r = run({"login"}, "  Ana@Example.com \n" + code + "\n@Ana\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Prompts and messages run together because nothing typed is echoed: "Email: " is followed
  // directly by the code message, and the "@" prompt by "Handle set".
  EXPECT_EQ(r.out,
            "Email: Verification code sent to Ana@Example.com\nCode: "
            "Logged in as ana@example.com\n" +
                kChooseHandle + "@Handle set: @ana\n");
  EXPECT_EQ(r.err, "");

  auto verify = server().actionCalls("user.verify");
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(verify[0].data, json({{"email", "Ana@Example.com"}, {"code", code}}));
  // Verification goes out before any key exists, so it carries no x-api-key header.
  EXPECT_EQ(verify[0].headers.count("x-api-key"), 0u) << "sign-in steps carry no key";
  auto setHandle = server().actionCalls("user.set_handle");
  ASSERT_EQ(setHandle.size(), 1u);
  EXPECT_EQ(setHandle[0].data, json({{"handle", "ana"}}));

  json cfg = readConfigJson();
  // Stored as the service returned it, lowercased, though user.verify was sent the typed form with
  // capitals.
  EXPECT_EQ(cfg["email"], "ana@example.com") << "the address as the service stored it";
  EXPECT_EQ(cfg["handle"], "ana");
  EXPECT_EQ(cfg["aliases"], json({{"bob", "bob@example.com"}}));
  EXPECT_EQ(cfg["update_latest_version"], "1.2.3");
  const std::string key = cfg["api_key"];
  // The handle request already carries the key that sign-in returned and the config stores.
  EXPECT_EQ(setHandle[0].headers.at("x-api-key"), key);
  EXPECT_EQ(r.out.find(key), std::string::npos) << "the key is never shown";
  // The stored key is accepted by the service, so what was saved is a working key.
  EXPECT_EQ(e2e::postAction("user.me", "{}", key).status, 200);
}

TEST_F(AccountsTest, HandlePromptRepeatsUntilAcceptedAndStopsAtEndOfInput) {
  server().seedAccount("bo@example.com", "bo");
  std::string code = mailedCode("ana@example.com");
  // After the code: an empty handle (refused as required), "@BO" (lowered to bo, which the seeded
  // account holds) and "ana", which is accepted; each attempt prints one "@" prompt, three in all.
  auto r = run({"login", "-e", "ana@example.com"}, code + "\n\n@BO\nana\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Verification code sent to ana@example.com\nCode: "
            "Logged in as ana@example.com\n" +
                kChooseHandle + "@@@Handle set: @ana\n");
  // Each refusal goes to standard error and the prompt is asked again.
  EXPECT_EQ(r.err, "Error: Handle is required\nError: Handle @bo is already taken\n");
  EXPECT_EQ(readConfigJson()["handle"], "ana");

  code = mailedCode("cy@example.com");
  // After the code come one empty handle and then end of input: two "@" prompts, and a line feed
  // once input runs out.
  auto closed = run({"login", "-e", "cy@example.com"}, code + "\n\n");
  // Status 1 although the sign-in itself succeeded and was stored.
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out,
            "Verification code sent to cy@example.com\nCode: "
            "Logged in as cy@example.com\n" +
                kChooseHandle + "@@\n");
  EXPECT_EQ(closed.err,
            "Error: Handle is required\n"
            "Error: No handle chosen. Set one with: task profile set <handle>\n");
  json cfg = readConfigJson();
  EXPECT_EQ(cfg["email"], "cy@example.com") << "signed in, still without a handle";
  EXPECT_FALSE(cfg.contains("handle"));
}

TEST_F(AccountsTest, AccountWithAHandleSkipsThePrompt) {
  // The seeded account already has the handle "ana", so no handle prompt appears and
  // user.set_handle is never called.
  server().seedAccount("ana@example.com", "ana");
  std::string code = mailedCode("ana@example.com");
  auto r = run({"login", "-e", "ana@example.com"}, code + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Verification code sent to ana@example.com\nCode: Logged in as ana@example.com\n");
  EXPECT_EQ(readConfigJson()["handle"], "ana");
  EXPECT_TRUE(server().actionCalls("user.set_handle").empty());
}

TEST_F(AccountsTest, FailedSignInKeepsThePreviousCredentials) {
  signIn("old@example.com", "old");
  const std::string before = readConfig();
  // requests counts the service calls one run makes: none when the address is empty, two
  // (user.login and user.verify) for a wrong code.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
    size_t requests;
  } cases[] = {
      {{"login"}, "\n", "Error: Email is required\n", 0},
      {{"login", "-e", "ana@example.com"}, "wrong\n", "Error: Invalid or expired code\n", 2},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that actionCount sees only this run's calls.
    server().clearRequests();
    auto r = run(c.args, c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(e2e::actionCount(server()), c.requests) << c.err;
    // Either failure leaves the previous account's config bytes as they were.
    EXPECT_EQ(readConfig(), before) << c.err;
  }
}

TEST_F(AccountsTest, LogoutKeepsOnlyTheUpdateCache) {
  writeConfig(configWith("ana@example.com", "secret-key", "ana"));
  // Run twice: a second logout with nobody signed in still succeeds with the same message and
  // leaves the same file.
  for (int i = 0; i < 2; ++i) {
    auto r = run({"logout"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Logged out.\n");
    // Credentials, handle and aliases all go; only the two update-check fields remain.
    EXPECT_EQ(readConfigJson(),
              json({{"update_last_check", 1700000000}, {"update_latest_version", "1.2.3"}}));
  }
  // Logging out never calls the service.
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

TEST_F(AccountsTest, WhoamiReadsTheLocalConfiguration) {
  struct Case {
    std::string handle;
    std::string out;
  } cases[] = {
      {"ana", "Handle: @ana\nEmail: ana@example.com\n"},
      {"", "Email: ana@example.com\n"},
  };
  for (const auto& c : cases) {
    // whoami prints the Handle line only when a handle is stored, and reads nothing but the
    // config, as the zero call count below shows.
    writeConfig(configWith("ana@example.com", "k", c.handle));
    auto r = run({"whoami"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "") << "no onboarding";
  }
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

// The handle and email the service gave at sign-in are kept exactly, and shown with visible
// stand-ins for their control characters (ESC, BEL, CR, the C1 introducer U+009B).
TEST_F(AccountsTest, StoredHandleAndEmailReachTheTerminalAsText) {
  const std::string email =
      "ana\x1b]0;pwned\x07\xc2\x9b"
      "2j@example.com";
  const std::string handle = "ana\x1b[31m\r";
  // seedAccount stores both values unaltered and returns the account's key; the config uses that
  // key, so grab can assign a real task to this exact address.
  const std::string key = server().seedAccount(email, handle);
  writeConfig(configWith(email, key, handle));
  const std::string before = readConfig();
  // Each control character is replaced by a visible symbol and the C1 character by another visible
  // sequence, while the ordinary text around them is unchanged.
  const std::string shownEmail =
      "ana␛]0;pwned␇\xEF\xBF\xBD"
      "2j@example.com";
  const std::string shownHandle = "ana␛[31m␍";

  EXPECT_EQ(run({"whoami"}).out, "Handle: @" + shownHandle + "\nEmail: " + shownEmail + "\n");
  // profile aligns its values, hence the two spaces after "Email:".
  EXPECT_EQ(run({"profile"}).out, "Handle: @" + shownHandle + "\nEmail:  " + shownEmail + "\n");
  // An empty new address ends the command right after its prompts, which is enough to see how the
  // current address is printed.
  EXPECT_EQ(run({"account", "change-email"}, "\n").out,
            "Current email: " + shownEmail + "\nNew email: ");
  const std::string id = e2e::addTask(key, "Fix bug");
  auto grabbed = run({"grab", id});
  EXPECT_EQ(grabbed.status, 0) << grabbed.err;
  EXPECT_EQ(grabbed.out, "Grabbed: Fix bug → " + shownEmail + "\n");
  // The service receives the stored address itself; only what reaches the terminal is altered.
  EXPECT_EQ(server().actionCalls("task.edit").back().data["assignee"], email);
  // None of these commands rewrites the config.
  EXPECT_EQ(readConfig(), before);
}

TEST_F(AccountsTest, SignedOutAccountCommandsSayHowToSignIn) {
  const std::vector<std::vector<std::string>> commands = {
      {"whoami"}, {"profile"}, {"profile", "set", "ana"}, {"account", "change-email"}};
  for (const auto& args : commands) {
    // The input line would answer a prompt if one were reached; the empty output shows each
    // command stops before asking anything.
    auto r = run(args, "new@example.com\n");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "Error: Not logged in. Run: task login\n") << args[0];
  }
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

TEST_F(AccountsTest, ChangesEmailOnlyWithTheCodeMailedToTheNewAddress) {
  const std::string key = signIn("ana@example.com", "ana");
  const std::string before = readConfig();
  // The two prompts that open every change-email run.
  const std::string asked = "Current email: ana@example.com\nNew email: ";

  // The new address goes to the service with its capitals, and "wrong" is sent as the code.
  auto wrong = run({"account", "change-email"}, "Ana.New@Example.com\nwrong\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, asked + "Verification code sent to Ana.New@Example.com\nCode: ");
  EXPECT_EQ(wrong.err, "Error: Invalid or expired code\n");
  // A refused code leaves the stored address and key as they were.
  EXPECT_EQ(readConfig(), before);
  auto sent = server().actionCalls("user.change_email");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, json({{"new_email", "Ana.New@Example.com"}}));
  EXPECT_EQ(sent[0].headers.at("x-api-key"), key);

  // The second run has another code mailed; this one, from the first run, is still accepted
  // because codes last until used or expired.
  const std::string code = server().latestCode("ana.new@example.com").value_or("");
  ASSERT_FALSE(code.empty());
  auto r = run({"account", "change-email"}, "Ana.New@Example.com\n" + code + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, asked +
                       "Verification code sent to Ana.New@Example.com\nCode: "
                       "Email changed to Ana.New@Example.com\n");
  EXPECT_EQ(server().actionCalls("user.confirm_change_email").back().data,
            json({{"new_email", "Ana.New@Example.com"}, {"code", code}}));
  json cfg = readConfigJson();
  // The config takes the address as typed, capitals included, while the service reports it
  // lowercased below; the key does not change.
  EXPECT_EQ(cfg["email"], "Ana.New@Example.com");
  EXPECT_EQ(cfg["api_key"], key);
  auto me = e2e::postAction("user.me", "{}", key);
  EXPECT_EQ(json::parse(me.body)["data"]["email"], "ana.new@example.com");
}

TEST_F(AccountsTest, ChangeEmailRefusals) {
  signIn("ana@example.com", "ana");
  server().seedAccount("bo@example.com", "bo");
  const std::string before = readConfig();
  // Refused in turn: an empty address, an address that differs from a taken one only in case (the
  // message shows the lowercased form), and an empty code after a valid new address.
  struct Case {
    std::string input;
    std::string err;
  } cases[] = {
      {"\n", "Error: Email is required\n"},
      {"BO@example.com\n", "Error: bo@example.com is already in use by another account\n"},
      {"new@example.com\n\n", "Error: Code is required\n"},
  };
  for (const auto& c : cases) {
    auto r = run({"account", "change-email"}, c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readConfig(), before);
  }
  // No case gets as far as confirming.
  EXPECT_TRUE(server().actionCalls("user.confirm_change_email").empty());
}

TEST_F(AccountsTest, ProfileShowsHandleAndEmail) {
  writeConfig(configWith("ana@example.com", "k", "ana"));
  // With a handle; without one, the Handle line says how to set it and the command still succeeds.
  EXPECT_EQ(run({"profile"}).out, "Handle: @ana\nEmail:  ana@example.com\n");
  writeConfig(configWith("ana@example.com", "k", ""));
  auto r = run({"profile"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Handle: not set — run: task profile set <name>\nEmail:  ana@example.com\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(AccountsTest, ProfileSetSendsAndStoresTheHandle) {
  // The handle comes from the argument or, when there is none, from the prompt "Handle: @"; either
  // way it is trimmed, stripped of its @ and lowercased, and the underscore is kept.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string handle;
  } cases[] = {
      {{"profile", "set", "@Ana"}, "", "Handle set: @ana\n", "ana"},
      {{"profile", "set"}, "  @Ana_2 \n", "Handle: @Handle set: @ana_2\n", "ana_2"},
  };
  for (const auto& c : cases) {
    // Signs in afresh without a handle for each case, so the second case does not inherit the
    // first one's handle.
    signIn("ana@example.com", "");
    // Cleared after sign-in so that only the command's own set_handle call is counted.
    server().clearRequests();
    auto r = run(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(server().actionCalls("user.set_handle").size(), 1u);
    EXPECT_EQ(server().actionCalls("user.set_handle")[0].data, json({{"handle", c.handle}}));
    EXPECT_EQ(readConfigJson()["handle"], c.handle);
  }
}

TEST_F(AccountsTest, ProfileSetRefusals) {
  server().seedAccount("bo@example.com", "bo");
  signIn("ana@example.com", "ana");
  const std::string before = readConfig();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"profile", "set", "  "}, "", "Error: Handle is required\n"},
      {{"profile", "set"}, "", "Error: Handle is required\n"},
      {{"profile", "set", "@bo"}, "", "Error: Handle @bo is already taken\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readConfig(), before);
  }
}

TEST_F(AccountsTest, AliasesAddListAndRemove) {
  // With no aliases stored the list says so instead of printing an empty table.
  EXPECT_EQ(run({"alias", "list"}).out, "No aliases configured.\n");
  // Added out of order and in mixed case, so both the stored form and the listing order can be
  // checked.
  for (auto [name, email] : {std::pair{"zed", "zed@example.com"},
                             {"Amy", "Amy@Example.com"},
                             {"bob", "bob@example.com"}}) {
    auto r = run({"alias", "add", name, email});
    EXPECT_EQ(r.status, 0) << r.err;
    // The alias name is lowercased; the address stays as typed.
    EXPECT_EQ(r.out, "Alias saved: " + text::lowerUnicode(name) + " → " + email + "\n");
  }
  // The keys are lowercased; nlohmann json objects compare equal whatever the insertion order.
  EXPECT_EQ(
      readConfigJson()["aliases"],
      json({{"amy", "Amy@Example.com"}, {"bob", "bob@example.com"}, {"zed", "zed@example.com"}}));
  // Listed sorted by name, in a box-drawn table whose columns are as wide as their longest entry.
  EXPECT_EQ(run({"alias", "list"}).out,
            "┌───────┬─────────────────┐\n"
            "│ Alias │ Email           │\n"
            "├───────┼─────────────────┤\n"
            "│ amy   │ Amy@Example.com │\n"
            "│ bob   │ bob@example.com │\n"
            "│ zed   │ zed@example.com │\n"
            "└───────┴─────────────────┘\n");

  // Removal matches the name case-insensitively and reports the stored form.
  auto removed = run({"alias", "rm", "BOB"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.out, "Removed alias: bob\n");
  EXPECT_FALSE(readConfigJson()["aliases"].contains("bob"));

  const std::string before = readConfig();
  // An unknown name is an error, quoted in lowercase, and the file is not rewritten.
  auto unknown = run({"alias", "rm", "Nobody"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "Error: Alias not found: nobody\n");
  EXPECT_EQ(readConfig(), before) << "the file's bytes stay as they were";
  EXPECT_EQ(e2e::actionCount(server()), 0u);
}

TEST_F(AccountsTest, AliasAddRefusesInTheCheckedOrder) {
  // Checked in this order: an @ in the name, then the reserved name none in any case, then the
  // address; several rows break a later rule as well, so only the first rule's message may appear.
  struct Case {
    std::string name;
    std::string email;
    std::string err;
  } cases[] = {
      {"b@b", "bob@example.com", "Alias name cannot contain '@'"},
      {"none@x", "bob-at-example", "Alias name cannot contain '@'"},
      {"NONE", "bob@example.com", "'none' is reserved (used to unassign)"},
      {"none", "bob-at-example", "'none' is reserved (used to unassign)"},
      {"bob", "bob-at-example", "Invalid email: bob-at-example"},
  };
  for (const auto& c : cases) {
    auto r = run({"alias", "add", c.name, c.email});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + c.err + "\n");
  }
  // No case writes anything, so the config stays empty.
  EXPECT_EQ(readConfig(), "") << "nothing stored";
}

}  // namespace
