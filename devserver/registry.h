#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/controls.h"
#include "devserver/database.h"
#include "devserver/exchange.h"
#include "devserver/options.h"

// The table of what the service offers. Each family of actions (and any plain HTTP routes it
// needs) lives in its own source file, which adds itself with a static Registration:
//
//   const devserver::Registration kTasks{{
//       .schema = "CREATE TABLE IF NOT EXISTS tasks (...);",
//       .actions = {{"task.add", addTask}, {"task.list", listTasks}},
//   }};
namespace devserver {

struct Account {
  int64_t id = 0;
  std::string email;   // canonical form: lower case
  std::string handle;  // "" until chosen
};

// A refused request: the reply's HTTP status and its error text.
struct ActionError : std::runtime_error {
  ActionError(int status, const std::string& message)
      : std::runtime_error(message), status(status) {}
  int status;
};

// What a handler works with.
struct Context {
  Database& db;
  const Options& options;
  Controls& controls;
  std::optional<Account> account;  // the caller of an authenticated action

  int64_t now() const { return controls.now(); }
  // The caller; throws the 401 refusal when there is none.
  const Account& caller() const;
};

// Returns the reply's `data`; throws ActionError to refuse.
using ActionHandler = std::function<nlohmann::json(Context&, const nlohmann::json& data)>;
// Reads the request and sends the whole reply itself.
using RouteHandler = std::function<void(Context&, Exchange&)>;

enum class Access { SignedIn, Public };

struct Action {
  std::string name;
  ActionHandler handler;
  Access access = Access::SignedIn;
};

struct Route {
  std::string method = {};
  std::string path = {};  // exact path, or a prefix when `prefix` is set
  bool prefix = false;    // the longest matching prefix wins; an exact match wins over all
  RouteHandler handler = {};
};

struct Family {
  std::string schema = {};  // constant SQL run when a server opens its database
  std::vector<Action> actions = {};
  std::vector<Route> routes = {};
};

class Registration {
 public:
  explicit Registration(Family family);
};

const std::vector<Family>& families();
const Action* findAction(const std::string& name);
const Route* findRoute(const std::string& method, const std::string& path);

// A text field of a data object; absent or not text reads as "".
std::string textField(const nlohmann::json& data, const char* key);

}  // namespace devserver
