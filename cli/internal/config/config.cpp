/*
 * Keeps the client's settings in one process-wide Config that is read once from the JSON file in
 * the user's config directory and written back by each change. Load fills the shared record on
 * first use through loadFromDisk, readFile and decode. Save writes the file atomically, then
 * copies the new record into the shared one. The Set, Clear and Remove operations edit
 * store.record() and then call store.save. fileStore binds those two calls to Load and Save.
 * decode checks the type of every field, and any mismatch yields an empty record.
 */
#include "cli/internal/config/config.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "cli/internal/jsonenc/decode.h"
#include "cli/internal/jsonenc/jsonenc.h"
#include "cli/internal/platform/fs.h"
#include "cli/internal/platform/paths.h"
#include "cli/internal/text/lower.h"

namespace config {
namespace {

using json = nlohmann::json;

// Owner-only modes, one for the directory and one for the file, which holds the API key.
constexpr unsigned kDirMode = 0700;
constexpr unsigned kFileMode = 0600;

// The one record every caller shares; filled by the first Load. Never destroyed, since
// background threads may still read it while the process exits.
Config& sharedRecord() {
  static Config& record = *new Config;
  return record;
}

// A text field: absent or null reads as empty; any other type makes the record invalid.
bool readText(const json& obj, const char* key, std::string* out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    return true;
  }
  if (!it->is_string()) {
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

// A whole number of seconds; fractions, exponents and values outside 64 bits are invalid.
bool readInt64(const json& obj, const char* key, int64_t* out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    return true;
  }
  // The parser stores non-negative integers as unsigned, so only negative values arrive through
  // this branch; positive ones take the next branch.
  if (it->is_number_integer() && !it->is_number_unsigned()) {
    *out = it->get<int64_t>();
    return true;
  }
  // Unsigned values above 9223372036854775807 would wrap when cast, so they are refused: 2^63-1
  // passes and 2^63 fails.
  if (it->is_number_unsigned() &&
      it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    *out = static_cast<int64_t>(it->get<uint64_t>());
    return true;
  }
  return false;
}

// Each alias value must be a string or null. Null stores an empty email, and any other type
// refuses the whole record. Names are kept as the file spells them, without lower-casing.
bool readAliases(const json& obj, std::map<std::string, std::string>* out) {
  auto it = obj.find("aliases");
  if (it == obj.end() || it->is_null()) {
    return true;
  }
  if (!it->is_object()) {
    return false;
  }
  for (const auto& [name, email] : it->items()) {
    if (!email.is_null() && !email.is_string()) {
      return false;
    }
    (*out)[name] = email.is_string() ? email.get<std::string>() : "";
  }
  return true;
}

}  // namespace

std::string configDir() {
  std::string why;
  std::optional<std::string> home = platform::homeDir(&why);
  if (!home) {
    throw HomeUnknown("cannot determine home directory: " + why);
  }
  // Joined as a filesystem path and converted back to UTF-8, so the separator follows the
  // platform.
  return platform::utf8FromPath(platform::pathFromUtf8(*home) / ".config" / "varnow");
}

std::string configFile() {
  return platform::utf8FromPath(platform::pathFromUtf8(configDir()) / "config.json");
}

Config& Load() {
  static std::once_flag loaded;
  // call_once makes concurrent first callers wait for the one read. If loading throws, for example
  // HomeUnknown from configFile, the flag stays unset and the next call tries again.
  std::call_once(loaded, [] { sharedRecord() = loadFromDisk(); });
  return sharedRecord();
}

Config loadFromDisk() {
  std::optional<std::string> text = platform::readFile(configFile());
  if (!text) {
    return Config{};
  }
  // A missing or unreadable file and a file that fails decode both give a default Config, so one
  // bad field discards all the others too.
  return decode(*text).value_or(Config{});
}

// Keys are written in a fixed order, and empty strings, a zero check time and an empty alias map
// are omitted. decode reads absent keys as those same defaults, so decoding the output gives back
// an equal record.
std::string encode(const Config& c) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (!c.Email.empty()) {
    out["email"] = c.Email;
  }
  if (!c.APIKey.empty()) {
    out["api_key"] = c.APIKey;
  }
  if (!c.Handle.empty()) {
    out["handle"] = c.Handle;
  }
  if (c.UpdateLastCheck != 0) {
    out["update_last_check"] = c.UpdateLastCheck;
  }
  if (!c.UpdateLatestVersion.empty()) {
    out["update_latest_version"] = c.UpdateLatestVersion;
  }
  if (!c.Aliases.empty()) {
    // std::map iterates in ascending byte order, the order the file keeps.
    nlohmann::ordered_json aliases = nlohmann::ordered_json::object();
    for (const auto& [name, email] : c.Aliases) {
      aliases[name] = email;
    }
    out["aliases"] = std::move(aliases);
  }
  return jsonenc::dump(out, 2);
}

std::optional<Config> decode(const std::string& text) {
  std::optional<json> parsed = jsonenc::decode(text);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  const json& doc = *parsed;
  Config c;
  bool ok = readText(doc, "email", &c.Email) && readText(doc, "api_key", &c.APIKey) &&
            readText(doc, "handle", &c.Handle) &&
            readInt64(doc, "update_last_check", &c.UpdateLastCheck) &&
            readText(doc, "update_latest_version", &c.UpdateLatestVersion) &&
            readAliases(doc, &c.Aliases);
  if (!ok) {
    return std::nullopt;
  }
  return c;
}

outcome::Error Save(const Config& c) {
  // The directory is made first because the atomic write needs it. On any failure the shared
  // record is left as it was.
  if (outcome::Error err = platform::makeDirs(configDir(), kDirMode)) {
    return err;
  }
  if (outcome::Error err = platform::writeFileAtomic(configFile(), encode(c), kFileMode)) {
    return err;
  }
  // If the record was never loaded, Load reads the file just written; the assignment below makes
  // the shared record equal to c in either case.
  Config& shared = Load();
  // Skips the copy when c is the shared record itself, as it is when the Set operations pass
  // store.record() through fileStore.
  if (&shared != &c) {
    // Assigned in place: clients already built keep a reference to the shared record.
    shared = c;
  }
  return std::nullopt;
}

Store& fileStore() {
  class FileStore final : public Store {
   public:
    Config& record() override { return Load(); }
    outcome::Error save(const Config& c) override { return Save(c); }
  };
  static FileStore store;
  return store;
}

outcome::Error SetCredentials(const std::string& email, const std::string& apiKey,
                              const std::string& handle, Store& store) {
  // Edits the shared record in place, so every holder of a reference sees the new values.
  Config& c = store.record();
  c.Email = email;
  c.APIKey = apiKey;
  c.Handle = handle;
  return store.save(c);
}

outcome::Error SetHandle(const std::string& handle, Store& store) {
  Config& c = store.record();
  c.Handle = handle;
  return store.save(c);
}

outcome::Error ClearCredentials(Store& store) {
  const Config& current = store.record();
  // Only the update-check fields carry over; email, API key, handle and every alias are dropped.
  Config fresh;
  fresh.UpdateLastCheck = current.UpdateLastCheck;
  fresh.UpdateLatestVersion = current.UpdateLatestVersion;
  return store.save(fresh);
}

outcome::Error SetUpdateCache(const std::string& version, int64_t checkedAt, Store& store) {
  Config& c = store.record();
  c.UpdateLastCheck = checkedAt;
  c.UpdateLatestVersion = version;
  return store.save(c);
}

outcome::Error SetAlias(const std::string& name, const std::string& email, Store& store) {
  Config& c = store.record();
  // Names are lower-cased on write and on lookup, so SetAlias("Ops") is found by ResolveAlias with
  // "ops". An existing key is overwritten.
  c.Aliases[text::lowerUnicode(name)] = email;
  return store.save(c);
}

std::pair<bool, outcome::Error> RemoveAlias(const std::string& name, Store& store) {
  Config& c = store.record();
  auto it = c.Aliases.find(text::lowerUnicode(name));
  if (it == c.Aliases.end()) {
    // An absent alias saves nothing and reports false with no error.
    return {false, std::nullopt};
  }
  c.Aliases.erase(it);
  return {true, store.save(c)};
}

// Tries in order: any '@' passes the name through, then the alias map, then the user's own local
// part. If nothing matches, the result is an empty string and false.
std::pair<std::string, bool> ResolveAlias(const Config& c, const std::string& name) {
  // Email addresses and @handles go to the service as typed; it resolves handles itself.
  if (name.find('@') != std::string::npos) {
    return {name, true};
  }
  const std::string key = text::lowerUnicode(name);
  if (auto it = c.Aliases.find(key); it != c.Aliases.end()) {
    return {it->second, true};
  }
  // A user may name themselves by the local part of their own address.
  const size_t at = c.Email.find('@');
  // at > 0 stops an Email that begins with '@' from matching an empty name. Both sides are
  // lower-cased, so a local part "Dev" matches the name "DEV".
  if (at != std::string::npos && at > 0 && text::lowerUnicode(c.Email.substr(0, at)) == key) {
    return {c.Email, true};
  }
  return {"", false};
}

}  // namespace config
