// PostgreSQL storage over libpq: a small pool of connections shared by the request threads.
// Parameters travel separately from the SQL text (PQexecParams), never spliced into it.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>

#include "database.h"

namespace tintaro::backend {
namespace {

// `?` placeholders become `$1, $2, ...`. The service's SQL has no `?` inside literals.
std::string NumberPlaceholders(std::string_view sql) {
  std::string out;
  // Each placeholder up to the ninth grows the text by one character, so eight of them fit without
  // a second allocation.
  out.reserve(sql.size() + 8);
  int next = 1;
  for (char c : sql) {
    // Numbers follow the order of appearance: "a = ? AND b = ?" becomes "a = $1 AND b = $2", so
    // parameters must be listed in that same order.
    if (c == '?')
      out += "$" + std::to_string(next++);
    else
      out += c;
  }
  return out;
}

// Replaces libpq's default processor, which prints server notices to stderr.
void IgnoreNotice(void*, const char*) {}

// Each call leases a connection from the durable or the relaxed pool, runs its SQL through RunOn
// and returns the connection when the lease ends. Both pools share one mutex and one condition
// variable.
class PostgresDatabase final : public Database {
 public:
  // Takes ownership of `first`, an open connection, which counts as the durable pool's first. The
  // relaxed pool starts empty and connects on first use.
  PostgresDatabase(std::string conninfo, PGconn* first) : conninfo_(std::move(conninfo)) {
    durable_.idle.push_back(first);
    durable_.open = 1;
    relaxed_.relaxed = true;
    // A relaxed connection keeps the caller's own server options and adds its one.
    relaxedOptions_ = "-c synchronous_commit=off";
    // An "options" keyword passed beside the connection string overrides the one inside it, so the
    // two are joined here: "-c statement_timeout=5000" becomes "-c statement_timeout=5000 -c
    // synchronous_commit=off".
    if (PQconninfoOption* parsed = PQconninfoParse(conninfo_.c_str(), nullptr)) {
      for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (std::string_view(o->keyword) == "options" && o->val && *o->val)
          relaxedOptions_ = std::string(o->val) + " " + relaxedOptions_;
      PQconninfoFree(parsed);
    }
  }
  ~PostgresDatabase() override {
    // Only idle connections are closed, so every call must have finished before destruction.
    for (Pool* pool : {&durable_, &relaxed_})
      for (PGconn* connection : pool->idle)
        PQfinish(connection);
  }

  SqlDialect Dialect() const override { return SqlDialect::PostgreSQL; }

  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
    return RunIn(durable_, sql, params);
  }
  SqlResult RunRelaxed(std::string_view sql, const std::vector<SqlValue>& params) override {
    return RunIn(relaxed_, sql, params);
  }

  // `params[i]` belongs to `statements[i]`; statements beyond the end of `params` run without
  // parameters.
  bool RunLockedTransaction(const std::vector<std::string>& statements,
                            const std::vector<std::vector<SqlValue>>& params,
                            std::string* error) override {
    // One lease spans the whole transaction, because BEGIN, the lock and COMMIT must reach the
    // same server session.
    Lease lease(*this, durable_);
    if (!lease.connection) {
      if (error) *error = "no database connection";
      return false;
    }
    auto fail = [&](const SqlResult& result) {
      if (error) *error = result.error;
      // Without the rollback the connection would return to the pool inside a failed transaction,
      // and its next user's statements would be refused.
      RunOn(lease.connection, "ROLLBACK", {});
      return false;
    };
    SqlResult begin = RunOn(lease.connection, "BEGIN", {});
    if (!begin.ok) return fail(begin);
    // A transaction-scoped advisory lock: a second process migrating at the same time waits.
    SqlResult lock = RunOn(lease.connection, "SELECT pg_advisory_xact_lock(8640)", {});
    if (!lock.ok) return fail(lock);
    for (std::size_t i = 0; i < statements.size(); ++i) {
      SqlResult result = RunOn(lease.connection, statements[i],
                               i < params.size() ? params[i] : std::vector<SqlValue>{});
      if (!result.ok) return fail(result);
    }
    // Ending the transaction also releases the advisory lock, so a waiting process continues only
    // after these changes are committed.
    SqlResult commit = RunOn(lease.connection, "COMMIT", {});
    if (!commit.ok && error) *error = commit.error;
    return commit.ok;
  }

 private:
  // Applies to each pool separately, so the two together may hold 32.
  static constexpr std::size_t kMaxConnections = 16;

  // Connections of one kind: durable ones commit only once the disk has the change; relaxed ones
  // run with synchronous_commit off.
  struct Pool {
    std::vector<PGconn*> idle;
    // Counts idle, leased and still connecting ones alike.
    std::size_t open = 0;
    bool relaxed = false;
  };

  // Borrows one connection for one call and gives it back.
  struct Lease {
    Lease(PostgresDatabase& db, Pool& from) : owner(db), pool(from), connection(db.Acquire(from)) {}
    ~Lease() { owner.Release(pool, connection); }
    PostgresDatabase& owner;
    Pool& pool;
    PGconn* connection;
  };

  SqlResult RunIn(Pool& pool, std::string_view sql, const std::vector<SqlValue>& params) {
    Lease lease(*this, pool);
    if (!lease.connection) {
      SqlResult failed;
      failed.error = "no database connection";
      return failed;
    }
    return RunOn(lease.connection, sql, params);
  }

  PGconn* Acquire(Pool& pool) {
    std::unique_lock lock(mutex_);
    // With all 16 leased, the caller blocks here until one is released or a failed connect frees
    // its place.
    available_.wait(lock, [&] { return !pool.idle.empty() || pool.open < kMaxConnections; });
    if (!pool.idle.empty()) {
      PGconn* connection = pool.idle.back();
      pool.idle.pop_back();
      // A reset reconnects with the original parameters, so a relaxed connection keeps its option.
      if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
      return connection;
    }
    // The place is claimed before unlocking, so threads arriving during the slow connect cannot
    // exceed the limit.
    ++pool.open;
    lock.unlock();
    // The caller's connection string (a URI or key=value list) is expanded first; a relaxed
    // connection's option is added after it.
    const char* keys[] = {"dbname", pool.relaxed ? "options" : nullptr, nullptr};
    // For a durable pool the second keyword is null, which ends the list before the relaxed
    // options are read.
    const char* values[] = {conninfo_.c_str(), relaxedOptions_.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (PQstatus(connection) != CONNECTION_OK) {
      PQfinish(connection);
      std::lock_guard relock(mutex_);
      // Gives the claimed place back, so a waiter can try to connect itself.
      --pool.open;
      available_.notify_all();
      return nullptr;
    }
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    return connection;
  }

  void Release(Pool& pool, PGconn* connection) {
    if (!connection) return;
    std::lock_guard lock(mutex_);
    pool.idle.push_back(connection);
    // Waiters of both pools share this condition; waking just one might pick a thread waiting for
    // the other pool.
    available_.notify_all();
  }

  static SqlResult RunOn(PGconn* connection, std::string_view sql,
                         const std::vector<SqlValue>& params) {
    // Sized up front: `values` points into these strings, which must not move before the query is
    // sent.
    std::vector<std::string> texts(params.size());
    // An entry left null is sent as SQL NULL.
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*number);
        values[i] = texts[i].c_str();
      } else if (const auto* text = std::get_if<std::string>(&params[i])) {
        values[i] = text->c_str();
      }
    }
    std::string numbered = NumberPlaceholders(sql);
    // Null types let the server infer each parameter's type; the final 0 asks for results as text.
    PGresult* pg = PQexecParams(connection, numbered.c_str(), static_cast<int>(params.size()),
                                nullptr, values.data(), nullptr, nullptr, 0);
    SqlResult result;
    ExecStatusType status = PQresultStatus(pg);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      result.ok = true;
      int rows = PQntuples(pg);
      int columns = PQnfields(pg);
      result.rows.reserve(rows);
      for (int r = 0; r < rows; ++r) {
        SqlRow row;
        row.columns.reserve(columns);
        for (int c = 0; c < columns; ++c) {
          // PQgetvalue returns an empty string for NULL too, so only this check tells them apart.
          if (PQgetisnull(pg, r, c))
            row.columns.emplace_back();
          else
            row.columns.emplace_back(std::string(PQgetvalue(pg, r, c), PQgetlength(pg, r, c)));
        }
        result.rows.push_back(std::move(row));
      }
      const char* changed = PQcmdTuples(pg);
      // The count is an empty string for statements such as CREATE TABLE, and std::stoll would
      // throw on it.
      if (changed && *changed) result.changes = std::stoll(changed);
    } else {
      result.error = PQresultErrorMessage(pg);
      while (!result.error.empty() && result.error.back() == '\n')
        result.error.pop_back();
    }
    // Rows and error text were copied out above, since this frees the memory they came from.
    PQclear(pg);
    return result;
  }

  std::string conninfo_;
  std::string relaxedOptions_;
  // Guards the `idle` and `open` members of both pools.
  std::mutex mutex_;
  std::condition_variable available_;
  Pool durable_, relaxed_;
};

}  // namespace

// Connects once before building the pool, so wrong settings are reported at opening rather than by
// the first query.
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& conninfo, std::string* error) {
  PGconn* connection = PQconnectdb(conninfo.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    // libpq's message names host and port, never the password.
    if (error) *error = PQerrorMessage(connection);
    if (error)
      while (!error->empty() && error->back() == '\n')
        error->pop_back();
    // A failed connection object must still be freed, and only after its message has been copied.
    PQfinish(connection);
    return nullptr;
  }
  PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
  return std::make_unique<PostgresDatabase>(conninfo, connection);
}

}  // namespace tintaro::backend
