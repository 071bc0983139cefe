// bench_backend_login: the game backend on 127.0.0.1 at the production password hash, its request
// threads pinned to the given number of cores; clients on other threads sign in and write
// statistics as fast as the server answers, for a bounded time. SQLite always; PostgreSQL too when
// a connection string is given, side by side.
// Usage: bench_backend_login [--cores N] [--seconds S] [--clients C] [--postgres CONNINFO]
// Last line: "logins: <n> /s" (PostgreSQL when given, else SQLite).
#include <httplib.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "account_service.h"
#include "http_api.h"
#include "migrations.h"
#include "platform/log.h"
#include "secrets.h"

namespace {

using namespace tintaro::backend;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Options {
  int cores = 2;
  double seconds = 3;
  int clients = 0;  // 0: two per core
  std::string postgres;
};

struct Figures {
  double loginsPerSecond = 0, p50Ms = 0, p99Ms = 0, writesPerSecond = 0;
  long failures = 0;
};

constexpr int kAccounts = 16;

std::string Email(int i) {
  return "player" + std::to_string(i) + "@bench.example";
}

// Runs `work(client, index)` on `clients` threads until the time is up; answers the latencies.
template <class Work>
std::vector<double> Hammer(int port, const Options& options, double seconds, Work work,
                           std::atomic<long>* failures) {
  std::vector<std::vector<double>> perThread(options.clients);
  std::vector<std::thread> threads;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (int t = 0; t < options.clients; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30);
      for (long i = t; Clock::now() < end; i += options.clients) {
        auto start = Clock::now();
        if (!work(client, i)) ++*failures;
        perThread[t].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  std::vector<double> all;
  for (auto& list : perThread)
    all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  return all;
}

Figures Measure(Database& db, const Options& options) {
  ServiceSettings settings;
  settings.hashCost = HashCost::Production;
  // One address makes every request here: the per-address windows would measure themselves.
  settings.signInsPerAddress = 1 << 30;
  settings.registrationsPerAddress = 1 << 30;
  AccountService service(db, settings);
  HttpSettings http;
  http.logRequests = false;
  // The server's default pool; the cores it may use are what is limited.
  HttpApi api(service, http);
  int port = api.Bind("127.0.0.1", 0);
  std::thread server([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0; c < options.cores; ++c)
      CPU_SET(c, &set);
    // The request threads are made by the listen loop and inherit this thread's cores.
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    api.Listen();
  });

  httplib::Client setup("127.0.0.1", port);
  std::vector<std::string> tokens;
  for (int i = 0; i < kAccounts; ++i) {
    json body = {
        {"email", Email(i)}, {"password", "bench-password"}, {"username", "P" + std::to_string(i)}};
    auto reply = setup.Post("/v1/register", body.dump(), "application/json");
    if (reply && reply->status == 409)
      reply = setup.Post("/v1/login/email",
                         json{{"email", Email(i)}, {"password", "bench-password"}}.dump(),
                         "application/json");
    if (reply && reply->status == 200) tokens.push_back(json::parse(reply->body)["sessionToken"]);
  }

  Figures figures;
  std::atomic<long> failures{0};
  auto start = Clock::now();
  std::vector<double> logins = Hammer(
      port, options, options.seconds,
      [](httplib::Client& client, long i) {
        json body = {{"email", Email(static_cast<int>(i % kAccounts))},
                     {"password", "bench-password"}};
        auto reply = client.Post("/v1/login/email", body.dump(), "application/json");
        return reply && reply->status == 200;
      },
      &failures);
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  figures.loginsPerSecond = logins.size() / elapsed;
  if (!logins.empty()) {
    figures.p50Ms = logins[logins.size() / 2];
    figures.p99Ms = logins[std::min(logins.size() - 1, logins.size() * 99 / 100)];
  }
  // Statistics writes come from many players at once: eight clients per core.
  Options writers = options;
  writers.clients = std::max(options.clients, 8 * options.cores);
  start = Clock::now();
  std::vector<double> writes = Hammer(
      port, writers, options.seconds,
      [&tokens](httplib::Client& client, long i) {
        if (tokens.empty()) return false;
        json body = {{"statistics", {{{"name", "HightScore"}, {"value", i}}}}};
        httplib::Headers headers = {{"Authorization", "Bearer " + tokens[i % tokens.size()]}};
        auto reply = client.Post("/v1/statistics", headers, body.dump(), "application/json");
        return reply && reply->status == 200;
      },
      &failures);
  elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  figures.writesPerSecond = writes.size() / elapsed;
  figures.failures = failures;
  api.Stop();
  server.join();
  return figures;
}

void Print(const char* storage, const Figures& f) {
  std::printf("%-10s sign-ins %7.1f /s  p50 %6.1f ms  p99 %6.1f ms  statistics writes %8.0f /s%s\n",
              storage, f.loginsPerSecond, f.p50Ms, f.p99Ms, f.writesPerSecond,
              f.failures ? "  (some requests failed)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--cores")
      options.cores = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--seconds")
      options.seconds = std::max(0.5, std::atof(argv[i + 1]));
    else if (flag == "--clients")
      options.clients = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--postgres")
      options.postgres = argv[i + 1];
  }
  if (options.clients == 0) options.clients = 2 * options.cores;
  tintaro::Log::SetStderrLevel(tintaro::LogLevel::Warning);
  std::printf("argon2id m=19 MiB t=2 p=1; server on %d core(s), %d clients, %.1f s per phase\n",
              options.cores, options.clients, options.seconds);

  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench-backend-" + RandomHex(4));
  std::filesystem::create_directories(folder);
  std::string error;
  std::unique_ptr<Database> sqlite =
      OpenDatabase("sqlite:" + (folder / "bench.db").string(), &error);
  if (!sqlite || !ApplyMigrations(*sqlite, &error)) {
    std::fprintf(stderr, "cannot open SQLite: %s\n", error.c_str());
    return 1;
  }
  Figures last = Measure(*sqlite, options);
  Print("SQLite", last);
  Figures writesFigure = last;
  if (!options.postgres.empty()) {
    std::unique_ptr<Database> pg = OpenDatabase(options.postgres, &error);
    if (!pg || !ApplyMigrations(*pg, &error)) {
      std::fprintf(stderr, "cannot open PostgreSQL: %s\n", error.c_str());
      return 1;
    }
    last = Measure(*pg, options);
    Print("PostgreSQL", last);
    writesFigure = last;
  }
  std::filesystem::remove_all(folder);
  std::printf("statistics writes: %.0f /s\n", writesFigure.writesPerSecond);
  std::printf("logins: %.1f /s\n", last.loginsPerSecond);
  return 0;
}
