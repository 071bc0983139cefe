// A throwaway PostgreSQL cluster for tests: initdb in a folder of its own, started on a free port
// of 127.0.0.1 as an unprivileged user (initdb refuses root), stopped and removed at the end.
// A test run starts one for all its cases (tintaro-test-postgres); a test binary started on its
// own starts one itself.
#pragma once

#include <filesystem>
#include <string>

namespace tintaro::testing {

class PostgresCluster {
 public:
  // Creates and starts a cluster in `folder` (emptied first). `durable` keeps fsync on (for
  // benchmarks); tests run without it.
  static PostgresCluster Start(const std::filesystem::path& folder, bool durable);
  // A cluster that `Start` left running in `folder` (by another process); unavailable if none.
  static PostgresCluster Attach(const std::filesystem::path& folder);
  // Stops a cluster started in `folder` and removes the folder.
  static void StopAndRemove(const std::filesystem::path& folder);

  bool Available() const { return port_ > 0; }
  // Why the cluster is not available (no PostgreSQL binaries, initdb failed, ...).
  const std::string& Reason() const { return reason_; }
  int Port() const { return port_; }
  // A libpq connection string for the database "postgres", with `schema` as search path if given.
  std::string ConnectionString(const std::string& schema = "") const;

 private:
  std::string reason_;
  int port_ = 0;
};

// The cluster that the CTest run started in `runFolder`, or else one this process starts for
// itself (stopped when the process ends).
const PostgresCluster& SharedPostgresCluster(const std::filesystem::path& runFolder);

}  // namespace tintaro::testing
