#include "migrations.h"

#include <chrono>
#include <vector>

namespace tintaro::backend {
namespace {

struct Migration {
  int version;
  const char* name;
  std::vector<std::string> statements;
};

// Plain SQL that SQLite and PostgreSQL both accept. Times are whole seconds since the epoch.
// Secrets are stored only as hashes: argon2id for passwords, SHA-256 for session tokens and
// device secrets (both are 128+ bits of randomness, so a fast hash is enough).
std::vector<Migration> Migrations() {
  return {
      {1,
       "accounts, sessions, statistics, throttling",
       {
           "CREATE TABLE accounts ("
           " player_id TEXT PRIMARY KEY,"
           " email TEXT UNIQUE,"
           " password_hash TEXT,"
           " user_name TEXT NOT NULL DEFAULT '',"
           " device_hash TEXT UNIQUE,"
           " created_at BIGINT NOT NULL)",
           "CREATE TABLE sessions ("
           " token_hash TEXT PRIMARY KEY,"
           " player_id TEXT NOT NULL REFERENCES accounts (player_id) ON DELETE CASCADE,"
           " created_at BIGINT NOT NULL,"
           " last_used_at BIGINT NOT NULL)",
           "CREATE INDEX sessions_by_player ON sessions (player_id)",
           "CREATE TABLE statistics ("
           " player_id TEXT NOT NULL REFERENCES accounts (player_id) ON DELETE CASCADE,"
           " name TEXT NOT NULL,"
           " value BIGINT NOT NULL,"
           " updated_at BIGINT NOT NULL,"
           " PRIMARY KEY (player_id, name))",
           "CREATE INDEX statistics_by_value ON statistics (name, value)",
           "CREATE TABLE login_failures ("
           " player_id TEXT PRIMARY KEY REFERENCES accounts (player_id) ON DELETE CASCADE,"
           " failures BIGINT NOT NULL,"
           " window_start BIGINT NOT NULL,"
           " last_failure_at BIGINT NOT NULL)",
           "CREATE TABLE rate_windows ("
           " bucket TEXT PRIMARY KEY,"
           " window_start BIGINT NOT NULL,"
           " hits BIGINT NOT NULL)",
       }},
      {2,
       "progress documents",
       {
           // One document per account; every stored upload moves the generation by one.
           "CREATE TABLE progress ("
           " player_id TEXT PRIMARY KEY REFERENCES accounts (player_id) ON DELETE CASCADE,"
           " generation BIGINT NOT NULL,"
           " document TEXT NOT NULL,"
           " updated_at BIGINT NOT NULL)",
       }},
      {3,
       "provider sign-in links",
       {
           // An account reached by a sign-in provider's identity: (provider, subject) is the
           // provider's stable id of the player, verified from its signed identity token.
           "CREATE TABLE provider_logins ("
           " provider TEXT NOT NULL,"
           " subject TEXT NOT NULL,"
           " player_id TEXT NOT NULL REFERENCES accounts (player_id) ON DELETE CASCADE,"
           " created_at BIGINT NOT NULL,"
           " PRIMARY KEY (provider, subject))",
           "CREATE INDEX provider_logins_by_player ON provider_logins (player_id)",
       }},
  };
}

}  // namespace

int LatestSchemaVersion() {
  return Migrations().back().version;
}

bool ApplyMigrations(Database& db, std::string* error) {
  SqlResult table = db.Run(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version BIGINT PRIMARY KEY, name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
  if (!table.ok) {
    if (error) *error = table.error;
    return false;
  }
  std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  for (const Migration& migration : Migrations()) {
    // The check runs again inside the lock so a migration that another process applied
    // meanwhile is not applied twice: the guarded insert fails the transaction instead.
    SqlResult done = db.Run("SELECT 1 FROM schema_migrations WHERE version = ?",
                            {std::int64_t{migration.version}});
    if (!done.ok) {
      if (error) *error = done.error;
      return false;
    }
    if (!done.rows.empty()) continue;
    std::vector<std::string> statements = {
        "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)"};
    std::vector<std::vector<SqlValue>> params = {
        {std::int64_t{migration.version}, std::string(migration.name), now}};
    statements.insert(statements.end(), migration.statements.begin(), migration.statements.end());
    std::string failure;
    if (!db.RunLockedTransaction(statements, params, &failure)) {
      // Another process may have won the race; that is success if the version is now recorded.
      SqlResult again = db.Run("SELECT 1 FROM schema_migrations WHERE version = ?",
                               {std::int64_t{migration.version}});
      if (again.ok && !again.rows.empty()) continue;
      if (error) *error = "migration " + std::to_string(migration.version) + ": " + failure;
      return false;
    }
  }
  return true;
}

}  // namespace tintaro::backend
