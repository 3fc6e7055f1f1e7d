/*
 * Wraps one SQLite connection behind a recursive mutex. Each public call locks it, prepares a
 * Statement for its SQL, binds the parameters in order and steps through the result. Statement
 * owns the prepared handle and finalizes it when it leaves scope, including when a bind or step
 * throws. Rows from one query share a single vector of column names and keep each cell as a Value
 * variant, so Row's typed readers convert between integers, reals and text on demand. Every SQLite
 * failure surfaces as a DatabaseError carrying SQLite's message.
 */
#include "devserver/database.h"

#include <algorithm>

#include <fmt/format.h>
#include <sqlite3.h>

namespace devserver {

namespace {

// Owns one prepared statement.
class Statement {
 public:
  // Only the first statement in `sql` is prepared, because the tail pointer is not asked for;
  // multi-statement text belongs in script().
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      throw DatabaseError(fmt::format("prepare: {}", sqlite3_errmsg(db)));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Copying is deleted so each prepared handle is finalized exactly once.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(const std::vector<Value>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite parameter indexes start at 1, so params[0] binds to the first `?`.
      bindOne(static_cast<int>(i + 1), params[i]);
    }
  }

  // Advances to the next row; false when done.
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      return true;
    }
    if (rc == SQLITE_DONE) {
      return false;
    }
    // Any code other than ROW or DONE becomes a DatabaseError. That includes a constraint
    // violation, or BUSY once the 5-second busy timeout has run out.
    throw DatabaseError(fmt::format("step: {}", sqlite3_errmsg(db_)));
  }

  // Built once per query and shared by every Row it yields, so a thousand-row result holds one
  // copy of the names.
  std::shared_ptr<const std::vector<std::string>> columnNames() const {
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
      names->emplace_back(sqlite3_column_name(stmt_, i));
    }
    return names;
  }

  std::vector<Value> rowValues() const {
    std::vector<Value> values;
    for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
      values.push_back(columnValue(i));
    }
    return values;
  }

 private:
  void bindOne(int index, const Value& v) {
    int rc = std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return sqlite3_bind_null(stmt_, index);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return sqlite3_bind_int64(stmt_, index, x);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(stmt_, index, x);
          } else {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the Value may go away before the
            // statement steps. The explicit size lets strings with embedded NUL bytes bind whole.
            return sqlite3_bind_text64(stmt_, index, x.data(), x.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
          }
        },
        v);
    if (rc != SQLITE_OK) {
      throw DatabaseError(fmt::format("bind: {}", sqlite3_errmsg(db_)));
    }
  }

  Value columnValue(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
      case SQLITE_NULL:
        return nullptr;
      case SQLITE_INTEGER:
        return static_cast<int64_t>(sqlite3_column_int64(stmt_, i));
      case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
      // TEXT and BLOB both come back as std::string. sqlite3_column_text is called before
      // sqlite3_column_bytes, and the byte count, not NUL termination, sets the length. A null
      // pointer reads as empty.
      default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
      }
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
    : names_(std::move(names)), values_(std::move(values)) {}

const Value& Row::value(std::string_view column) const {
  // Linear search over the names; when two columns share a name, the first one wins.
  auto it = std::find(names_->begin(), names_->end(), column);
  if (it == names_->end()) {
    throw DatabaseError(fmt::format("no column {}", column));
  }
  return values_[static_cast<size_t>(it - names_->begin())];
}

std::string Row::text(std::string_view column) const {
  const Value& v = value(column);
  if (const auto* s = std::get_if<std::string>(&v)) {
    return *s;
  }
  if (const auto* i = std::get_if<int64_t>(&v)) {
    return std::to_string(*i);
  }
  // REAL and NULL both read as empty text.
  return "";
}

int64_t Row::integer(std::string_view column) const {
  const Value& v = value(column);
  if (const auto* i = std::get_if<int64_t>(&v)) {
    return *i;
  }
  if (const auto* d = std::get_if<double>(&v)) {
    // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int64_t>(*d);
  }
  // NULL and text read as 0; text is not parsed as a number.
  return 0;
}

double Row::real(std::string_view column) const {
  const Value& v = value(column);
  if (const auto* d = std::get_if<double>(&v)) {
    return *d;
  }
  if (const auto* i = std::get_if<int64_t>(&v)) {
    return static_cast<double>(*i);
  }
  return 0;
}

bool Row::isNull(std::string_view column) const {
  return std::holds_alternative<std::nullptr_t>(value(column));
}

Database::Database(const std::string& path) {
  // FULLMUTEX has SQLite serialize use of the handle itself, in addition to the class's own mutex.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails, and that handle must still be
    // closed; a null handle means allocation failed.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw DatabaseError(fmt::format("cannot open database {}: {}", path, message));
  }
  // A statement that finds the database locked retries for up to 5000 ms before failing as busy.
  sqlite3_busy_timeout(db_, 5000);
  // SQLite leaves foreign keys off by default and the setting is per connection, so it is switched
  // on here once.
  script("PRAGMA foreign_keys = ON;");
}

Database::~Database() {
  sqlite3_close(db_);
}

void Database::script(const std::string& sql) {
  std::lock_guard lock(mutex_);
  char* error = nullptr;
  // sqlite3_exec runs every statement in `sql` in turn, unlike query and execute, which prepare
  // only one.
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw DatabaseError(fmt::format("script: {}", message));
  }
}

std::vector<Row> Database::query(std::string_view sql, const std::vector<Value>& params) {
  // The lock covers the whole step loop, so no other thread's statement runs in the middle of this
  // result set.
  std::lock_guard lock(mutex_);
  Statement stmt(db_, sql);
  stmt.bind(params);
  std::vector<Row> rows;
  auto names = stmt.columnNames();
  while (stmt.step()) {
    rows.emplace_back(names, stmt.rowValues());
  }
  return rows;
}

std::optional<Row> Database::queryOne(std::string_view sql, const std::vector<Value>& params) {
  auto rows = query(sql, params);
  if (rows.empty()) {
    return std::nullopt;
  }
  // Only the first row is returned; any further rows are read and dropped.
  return std::move(rows.front());
}

int64_t Database::execute(std::string_view sql, const std::vector<Value>& params) {
  std::lock_guard lock(mutex_);
  Statement stmt(db_, sql);
  stmt.bind(params);
  // Steps to the end so that statements which also yield rows still run fully; those rows are
  // discarded.
  while (stmt.step()) {
  }
  return sqlite3_changes64(db_);
}

int64_t Database::insert(std::string_view sql, const std::vector<Value>& params) {
  // The lock is taken here as well as inside execute (the mutex is recursive). No other thread's
  // insert can then change the last rowid between the two calls.
  std::lock_guard lock(mutex_);
  execute(sql, params);
  return sqlite3_last_insert_rowid(db_);
}

bool Database::inTransaction() {
  // SQLite leaves autocommit mode while a BEGIN is open, so 0 means a transaction is running.
  return sqlite3_get_autocommit(db_) == 0;
}
void Database::begin() {
  // IMMEDIATE takes the write lock at the start rather than at the first write inside the
  // transaction.
  script("BEGIN IMMEDIATE;");
}
void Database::commit() {
  script("COMMIT;");
}
void Database::rollback() {
  // Checked first because SQLite can roll back on its own after some errors, and a ROLLBACK with
  // nothing open would throw a second error.
  if (inTransaction()) {
    script("ROLLBACK;");
  }
}

}  // namespace devserver
