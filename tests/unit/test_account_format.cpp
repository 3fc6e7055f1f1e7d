/*
 * Checks the account helpers' text with colour off, so expected strings hold no escape codes: how
 * typed handles are normalized, the order in which alias refusals are checked, and the alias
 * table.
 */
#include <gtest/gtest.h>

#include "cli/internal/cmd/account/aliases.h"
#include "cli/internal/cmd/account/handle.h"
#include "cli/internal/ui/styles.h"

namespace {

class AccountFormat : public testing::Test {
 protected:
  void SetUp() override { ui::setColorEnabled(false); }
};

// One leading '@' is dropped, surrounding blanks are trimmed and letters are lowercased, non-ASCII
// ones too; a lone "@" or only blanks leaves an empty handle.
TEST_F(AccountFormat, NormalizesTypedHandles) {
  const struct {
    const char* typed;
    const char* handle;
  } cases[] = {
      {"@Ana", "ana"}, {"  ana \t", "ana"}, {"@@ana", "@ana"},
      {"@", ""},       {"   ", ""},         {"ÉVA", "éva"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::account::normalizeHandle(c.typed), c.handle) << c.typed;
  }
  EXPECT_EQ(cmd::account::handleSetLine("ana"), "Handle set: @ana\n");
}

// The name is judged before the email, so an invalid email is reported only when the name itself
// passes.
TEST_F(AccountFormat, AliasChecksInOrder) {
  const struct {
    const char* name;
    const char* email;
    std::optional<std::string> refusal;
  } cases[] = {
      {"bob", "bob@example.com", std::nullopt},
      {"b@b", "bob@example.com", "Alias name cannot contain '@'"},
      {"none@", "no-at-sign", "Alias name cannot contain '@'"},
      {"none", "bob@example.com", "'none' is reserved (used to unassign)"},
      {"none", "no-at-sign", "'none' is reserved (used to unassign)"},
      {"bob", "bob-at-example", "Invalid email: bob-at-example"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmd::account::aliasRefusal(c.name, c.email), c.refusal) << c.name << " " << c.email;
  }
  EXPECT_EQ(cmd::account::aliasSavedLine("bob", "Bob@Example.com"),
            "Alias saved: bob → Bob@Example.com\n");
}

// Rows come out sorted by alias whatever order they are given in; with no aliases a sentence is
// printed instead of an empty table.
TEST_F(AccountFormat, AliasListSortedOrNone) {
  EXPECT_EQ(cmd::account::formatAliasList({}, 80), "No aliases configured.\n");
  EXPECT_EQ(
      cmd::account::formatAliasList({{"zed", "z@x.io"}, {"amy", "a@x.io"}, {"bob", "b@x.io"}}, 80),
      "┌───────┬────────┐\n"
      "│ Alias │ Email  │\n"
      "├───────┼────────┤\n"
      "│ amy   │ a@x.io │\n"
      "│ bob   │ b@x.io │\n"
      "│ zed   │ z@x.io │\n"
      "└───────┴────────┘\n");
}

}  // namespace
