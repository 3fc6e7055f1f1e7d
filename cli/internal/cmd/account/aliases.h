#pragma once

#include <map>
#include <optional>
#include <string>

// What `task alias` accepts and how it shows aliases.
namespace cmd::account {

// Why an alias (name already lower-cased) cannot be stored; nullopt when it can.
std::optional<std::string> aliasRefusal(const std::string& name, const std::string& email);
// "Alias saved: name → email" with its parts styled, and a line break.
std::string aliasSavedLine(const std::string& name, const std::string& email);
// The aliases as a table sorted by name, or the dim "none" line.
std::string formatAliasList(const std::map<std::string, std::string>& aliases, int width);

}  // namespace cmd::account
