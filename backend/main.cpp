// tintaro-backend: serves the account service until SIGTERM or SIGINT.
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "backend_config.h"
#include "migrations.h"
#include "platform/log.h"

using namespace tintaro;
using namespace tintaro::backend;

int main(int argc, char** argv) {
  BackendConfig config;
  bool help = false;
  std::string error;
  if (!ParseBackendConfig(std::vector<std::string>(argv + 1, argv + argc), &config, &help,
                          &error)) {
    std::fprintf(stderr, "tintaro-backend: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fputs(BackendHelp().c_str(), stdout);
    return 0;
  }
  // The request threads inherit a blocked SIGTERM/SIGINT; one thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<Database> db = OpenDatabase(config.database, &error);
  if (!db) {
    Log::Error("[Backend] cannot open the database: " + error);
    return 1;
  }
  if (!ApplyMigrations(*db, &error)) {
    Log::Error("[Backend] cannot migrate the database: " + error);
    return 1;
  }
  if (config.service.hashCost == HashCost::LightForTestsOnly)
    Log::Warning("[Backend] light password hashing for tests: do not use for real accounts");
  AccountService service(*db, config.service);
  HttpApi api(service, config.http);
  int port = api.Bind(config.host, config.port);
  if (port < 0) {
    Log::Error("[Backend] cannot listen on " + config.host + ":" + std::to_string(config.port));
    return 1;
  }
  Log::Info("[Backend] " +
            std::string(db->Dialect() == SqlDialect::SQLite ? "SQLite" : "PostgreSQL") +
            " schema " + std::to_string(LatestSchemaVersion()));
  // Scripts and tests read the chosen port from this line.
  std::printf("listening on %s:%d\n", config.host.c_str(), port);
  std::fflush(stdout);

  std::mutex sweepMutex;
  std::condition_variable sweepWake;
  bool stopping = false;
  // Old sessions and throttling rows are deleted every five minutes, so the tables stay bounded.
  std::thread sweeper([&] {
    std::unique_lock lock(sweepMutex);
    while (!sweepWake.wait_for(lock, std::chrono::minutes(5), [&] { return stopping; }))
      service.Sweep();
  });
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    api.Stop();
  });
  bool served = api.Listen();
  // Listen also ends on its own failure: wake the stopper so it can be joined.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  {
    std::lock_guard lock(sweepMutex);
    stopping = true;
  }
  sweepWake.notify_all();
  sweeper.join();
  Log::Info("[Backend] stopped");
  return served ? 0 : 1;
}
