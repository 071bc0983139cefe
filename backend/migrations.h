// The schema of the backend, applied in order on start and recorded in "schema_migrations".
#pragma once

#include <string>

#include "database.h"

namespace tintaro::backend {

// Applies every migration the database has not recorded yet, each in its own locked transaction.
// Safe when several processes start at once. Returns false and sets `error` on failure.
bool ApplyMigrations(Database& db, std::string* error);

// The number of the newest migration this program knows.
int LatestSchemaVersion();

}  // namespace tintaro::backend
