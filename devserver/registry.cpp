/*
 * Keeps the process-wide table of families that Registration objects append to during static
 * initialisation, and answers lookups by linear search over it. An action name already in the
 * table aborts the process. Routes are matched by method first, then by exact path or longest
 * prefix.
 */
#include "devserver/registry.h"

#include <cstdio>
#include <cstdlib>

namespace devserver {

namespace {

std::vector<Family>& table() {
  // A function-local static is built on first use, so Registration objects constructed in other
  // files during static initialisation always find it.
  static std::vector<Family> families;
  return families;
}

// Two files claiming one action name is a programming error: stop before serving anything.
void refuseDuplicates(const Family& family) {
  for (const Action& action : family.actions) {
    if (findAction(action.name)) {
      std::fprintf(stderr, "devserver: action %s registered twice\n", action.name.c_str());
      std::abort();
    }
  }
}

}  // namespace

const Account& Context::caller() const {
  if (!account) {
    throw ActionError(401, "Invalid API key");
  }
  return *account;
}

Registration::Registration(Family family) {
  refuseDuplicates(family);
  table().push_back(std::move(family));
}

const std::vector<Family>& families() {
  return table();
}

const Action* findAction(const std::string& name) {
  for (const Family& family : table()) {
    for (const Action& action : family.actions) {
      if (action.name == name) {
        return &action;
      }
    }
  }
  return nullptr;
}

const Route* findRoute(const std::string& method, const std::string& path) {
  const Route* best = nullptr;
  for (const Family& family : table()) {
    for (const Route& route : family.routes) {
      if (route.method != method) {
        continue;
      }
      // An exact route returns at once, while prefix routes only record the longest match seen;
      // path /a/b/c prefers prefix /a/b over /a.
      if (!route.prefix && route.path == path) {
        return &route;
      }
      if (route.prefix && path.starts_with(route.path) &&
          (!best || route.path.size() > best->path.size())) {
        best = &route;
      }
    }
  }
  return best;
}

std::string textField(const nlohmann::json& data, const char* key) {
  if (!data.is_object()) {
    return "";
  }
  auto it = data.find(key);
  return it != data.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace devserver
