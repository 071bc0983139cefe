// tintaro-test-postgres start|stop FOLDER: the CTest fixture that gives a whole test run one
// throwaway PostgreSQL cluster. Always exits 0 on start: an unavailable PostgreSQL is written to
// the folder and the PostgreSQL cases skip with its reason.
#include <cstdio>
#include <string>

#include "support/postgres_cluster.h"

int main(int argc, char** argv) {
  using tintaro::testing::PostgresCluster;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tintaro-test-postgres start|stop FOLDER\n");
    return 2;
  }
  std::string command = argv[1];
  if (command == "start") {
    PostgresCluster cluster = PostgresCluster::Start(argv[2], false);
    if (cluster.Available())
      std::printf("PostgreSQL test cluster on port %d\n", cluster.Port());
    else
      std::printf("PostgreSQL cases will skip: %s\n", cluster.Reason().c_str());
    return 0;
  }
  if (command == "stop") {
    PostgresCluster::StopAndRemove(argv[2]);
    return 0;
  }
  return 2;
}
