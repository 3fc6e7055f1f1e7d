#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;

// The service's storage: one SQLite connection shared by every request thread. Statements
// take their values only through bound parameters; SQL text is always a constant.
namespace devserver {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

// One result row; columns are looked up by name.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values);

  // NULL reads as "" and 0; a missing column throws DatabaseError.
  std::string text(std::string_view column) const;
  int64_t integer(std::string_view column) const;
  double real(std::string_view column) const;
  bool isNull(std::string_view column) const;
  const Value& value(std::string_view column) const;

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class Database {
 public:
  // A file path or ":memory:". Throws DatabaseError when the database cannot be opened.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs constant SQL of one or more statements (schemas); never pass text built from input.
  void script(const std::string& sql);
  // One statement with its parameters bound in order (`?` placeholders).
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
  std::optional<Row> queryOne(std::string_view sql, const std::vector<Value>& params = {});
  // Returns the number of rows changed.
  int64_t execute(std::string_view sql, const std::vector<Value>& params = {});
  // Runs an INSERT and returns the new row's id.
  int64_t insert(std::string_view sql, const std::vector<Value>& params = {});

  // Runs `body` inside one transaction, holding the connection for its whole length:
  // committed when it returns, rolled back when it throws. A nested call joins the outer one.
  template <typename F>
  auto transaction(F&& body) {
    std::lock_guard lock(mutex_);
    if (inTransaction()) {
      return body();
    }
    begin();
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        commit();
      } else {
        auto result = body();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

 private:
  bool inTransaction();
  void begin();
  void commit();
  void rollback();

  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace devserver
