#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "cli/internal/outcome/outcome.h"

// The client's only local state: one JSON file under the user's home directory.
namespace config {

struct Config {
  std::string Email;
  std::string APIKey;
  std::string Handle;
  int64_t UpdateLastCheck = 0;
  std::string UpdateLatestVersion;
  std::map<std::string, std::string> Aliases;  // name (lower case, no '@') -> email
};

// Thrown by every operation that needs the file's path when the home directory is unknown;
// the command cannot go on (what() is "cannot determine home directory: <reason>").
struct HomeUnknown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ~/.config/varnow; throws HomeUnknown when the home directory is unknown.
std::string configDir();
std::string configFile();

// The shared record: loaded from disk by the first call (exactly once, thread-safe),
// the same instance afterwards.
Config& Load();
// Reads and decodes the file; any failure gives an empty record, never a partial one.
Config loadFromDisk();
// Serialises a record in the file format (two-space indent, field order, empty values left
// out, <>& escaped, no trailing newline).
std::string encode(const Config& c);
// Parses file content; nullopt when it is not a JSON object of the record's shape.
std::optional<Config> decode(const std::string& text);

// Writes the record atomically with permission 0600 (directory 0700) and makes it the
// shared one.
outcome::Error Save(const Config& c);

// Where a record is kept and shared: the file (Load and Save), or memory in tests.
class Store {
 public:
  virtual ~Store() = default;
  virtual Config& record() = 0;
  // Keeps `c` and makes it the shared record.
  virtual outcome::Error save(const Config& c) = 0;
};
Store& fileStore();

// The operations on the shared record; each changes it, then saves it to `store`.
outcome::Error SetCredentials(const std::string& email, const std::string& apiKey,
                              const std::string& handle, Store& store);
outcome::Error SetHandle(const std::string& handle, Store& store);
outcome::Error ClearCredentials(Store& store);
// Stamps the check with `checkedAt` (Unix seconds).
outcome::Error SetUpdateCache(const std::string& version, int64_t checkedAt, Store& store);
outcome::Error SetAlias(const std::string& name, const std::string& email, Store& store);
std::pair<bool, outcome::Error> RemoveAlias(const std::string& name, Store& store);
// The email an alias stands for in the record, and whether there was one.
std::pair<std::string, bool> ResolveAlias(const Config& c, const std::string& name);

}  // namespace config
