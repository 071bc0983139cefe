// SQLite storage: one connection per process behind a lock (SQLite serialises writers anyway), in
// WAL mode so readers of other processes are not blocked, with a busy wait for their writers.
#include <sqlite3.h>

#include <mutex>

#include "database.h"

namespace tintaro::backend {
namespace {

// Owns the connection and closes it on destruction. Run and RunLockedTransaction take mutex_,
// which is not recursive, so code already holding it must call RunLocked and not Run.
class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(sqlite3* db) : db_(db) {}
  ~SqliteDatabase() override { sqlite3_close_v2(db_); }

  SqlDialect Dialect() const override { return SqlDialect::SQLite; }

  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
    std::lock_guard lock(mutex_);
    return RunLocked(sql, params);
  }

  bool RunLockedTransaction(const std::vector<std::string>& statements,
                            const std::vector<std::vector<SqlValue>>& params,
                            std::string* error) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at once, so a wait for another process happens here and not
    // at the first write. mutex_ stays held until the end, which keeps other threads' statements
    // out of the transaction.
    SqlResult begin = RunLocked("BEGIN IMMEDIATE", {});
    if (!begin.ok) {
      if (error) *error = begin.error;
      return false;
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
      // A statement beyond the end of `params` runs with nothing bound; SQLite treats unbound
      // parameters as NULL.
      SqlResult result =
          RunLocked(statements[i], i < params.size() ? params[i] : std::vector<SqlValue>{});
      if (!result.ok) {
        if (error) *error = result.error;
        RunLocked("ROLLBACK", {});
        return false;
      }
    }
    SqlResult commit = RunLocked("COMMIT", {});
    if (!commit.ok && error) *error = commit.error;
    return commit.ok;
  }

 private:
  // The caller must hold mutex_. Only the first statement in `sql` is compiled and run, because
  // the tail pointer passed to prepare is null.
  SqlResult RunLocked(std::string_view sql, const std::vector<SqlValue>& params) {
    SqlResult result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      result.error = sqlite3_errmsg(db_);
      return result;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers parameters from 1, so params[0] binds to index 1.
      int index = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<std::int64_t>(&params[i]))
        sqlite3_bind_int64(statement, index, *number);
      else if (const auto* text = std::get_if<std::string>(&params[i]))
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(statement, index);
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      SqlRow row;
      int count = sqlite3_column_count(statement);
      row.columns.reserve(count);
      for (int c = 0; c < count; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.columns.emplace_back();
        } else {
          // The text call must precede sqlite3_column_bytes: it converts numbers to text (42
          // becomes "42"), and the byte count then matches the converted value.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.columns.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
        }
      }
      result.rows.push_back(std::move(row));
    }
    if (step == SQLITE_DONE) {
      result.ok = true;
      // This count belongs to the connection, so it has to be read before the lock is released.
      result.changes = sqlite3_changes(db_);
    } else {
      result.error = sqlite3_errmsg(db_);
    }
    // Comes after sqlite3_errmsg, since finalizing may replace the connection's message.
    sqlite3_finalize(statement);
    return result;
  }

  sqlite3* db_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's own lock on the connection; mutex_ does that work.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open can still leave a handle to release; closing null does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Other processes on the same file may hold the write lock for a moment.
  sqlite3_busy_timeout(db, 5000);
  auto database = std::make_unique<SqliteDatabase>(db);
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
    SqlResult result = database->Run(pragma, {});
    if (!result.ok) {
      if (error) *error = result.error;
      return nullptr;
    }
  }
  return database;
}

}  // namespace tintaro::backend
