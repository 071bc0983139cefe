// The backend's one storage interface: parameterised SQL over SQLite (the embedded default) or
// PostgreSQL. Every query of the service is written once, with `?` placeholders, and runs on both.
// Thread-safe: request threads share one Database.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tintaro::backend {

// A bound parameter: NULL, an integer or text. Values are never spliced into SQL text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

// One result row; NULL columns are empty.
struct SqlRow {
  std::vector<std::optional<std::string>> columns;
  std::int64_t Int(std::size_t column) const;
  std::string Text(std::size_t column) const;
  bool IsNull(std::size_t column) const { return !columns.at(column).has_value(); }
};

struct SqlResult {
  bool ok = false;
  std::string error;  // the database's report; never holds a parameter value
  std::vector<SqlRow> rows;
  std::int64_t changes = 0;  // rows changed by an INSERT/UPDATE/DELETE
};

enum class SqlDialect { SQLite, PostgreSQL };

class Database {
 public:
  virtual ~Database() = default;
  virtual SqlDialect Dialect() const = 0;
  // Runs one statement with its parameters. `?` marks each parameter in order.
  virtual SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
  // A write whose commit need not wait for the disk: after a crash it may be missing (the last
  // moment's worth), never half applied. For data the client rewrites anyway (statistics).
  virtual SqlResult RunRelaxed(std::string_view sql, const std::vector<SqlValue>& params = {}) {
    return Run(sql, params);
  }
  // Runs several statements in one transaction that holds the database's migration lock, so two
  // processes starting together do not both migrate. Returns false (rolled back) when one fails.
  virtual bool RunLockedTransaction(const std::vector<std::string>& statements,
                                    const std::vector<std::vector<SqlValue>>& params,
                                    std::string* error) = 0;
};

// "sqlite:PATH" (or a plain path) opens or creates a SQLite file in WAL mode;
// "postgresql://..." or "postgres://..." or a libpq "key=value" string connects to PostgreSQL.
// Returns none and sets `error` when the database cannot be opened.
std::unique_ptr<Database> OpenDatabase(const std::string& location, std::string* error);
std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, std::string* error);
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& conninfo, std::string* error);

}  // namespace tintaro::backend
