#pragma once

#include "cli/internal/config/config.h"

// Records the configuration tests start from.
namespace configtest {

// A signed-in user with every field set and one alias.
inline config::Config signedIn() {
  config::Config c;
  c.Email = "ana@example.com";
  c.APIKey = "key<1>&2";
  c.Handle = "ana";
  c.UpdateLastCheck = 1700000000;
  c.UpdateLatestVersion = "0.2.19";
  c.Aliases["bob"] = "Bob@Example.com";
  return c;
}

}  // namespace configtest
