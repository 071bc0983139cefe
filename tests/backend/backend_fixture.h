// A real backend for tests: the account service and its HTTP API on 127.0.0.1 over SQLite (a
// temporary file) or PostgreSQL (a fresh schema on the run's throwaway cluster), with a clock the
// test moves, and a real HTTP client to call it. Also starts tintaro-backend as a process.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "account_service.h"
#include "database.h"
#include "http_api.h"
#include "support/scene_fixture.h"

namespace tintaro::testing {

enum class Storage { SQLite, PostgreSQL };
std::string StorageName(const ::testing::TestParamInfo<Storage>& info);

struct Reply {
  int status = 0;
  nlohmann::json body;
  std::string retryAfter;
  int Code() const {
    return body.is_object() && body.contains("code") ? body["code"].get<int>() : 0;
  }
};

// Calls a backend at 127.0.0.1:port.
class BackendCaller {
 public:
  explicit BackendCaller(int port);
  Reply Post(const std::string& path, const std::string& body, const std::string& token = "");
  Reply Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
    return Post(path, body.dump(), token);
  }
  Reply Get(const std::string& path, const std::string& token = "");
  Reply Put(const std::string& path, const std::string& body, const std::string& token = "");
  Reply Put(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
    return Put(path, body.dump(), token);
  }

  // Shortcuts that expect success and answer the session token.
  std::string Register(const std::string& email, const std::string& password,
                       const std::string& name);
  std::string SignIn(const std::string& email, const std::string& password);
  std::string SignInDevice(const std::string& secret);
  void SetStatistic(const std::string& token, const std::string& name, long value);

 private:
  static Reply ToReply(const httplib::Result& result);
  httplib::Client client_;
};

// Opens a fresh, migrated database of the given kind; none (with the reason) when PostgreSQL is
// not available. `location` receives the string another process can open it with.
std::unique_ptr<backend::Database> OpenTestDatabase(Storage storage, const TempFolder& folder,
                                                    std::string* location, std::string* reason);

// Fast defaults for tests: the light hash and a clock that starts at a fixed time.
backend::ServiceSettings TestServiceSettings(std::atomic<std::int64_t>* clock);

class InProcessBackend {
 public:
  InProcessBackend(backend::Database& db, backend::ServiceSettings settings,
                   backend::HttpSettings http = {});
  ~InProcessBackend();
  int Port() const { return port_; }
  backend::AccountService& Service() { return service_; }

 private:
  backend::AccountService service_;
  backend::HttpApi api_;
  int port_ = -1;
  std::thread thread_;
};

// The fixture of the tests that run once per storage kind.
class BackendTest : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override;
  // Starts the server (after the test changed `settings`).
  void StartServer();
  BackendCaller& Call() { return *caller_; }
  void Advance(std::int64_t seconds) { clock_ += seconds; }

  TempFolder folder_;
  std::string location_;
  std::unique_ptr<backend::Database> db_;
  std::atomic<std::int64_t> clock_{0};
  backend::ServiceSettings settings;
  backend::HttpSettings http;
  std::unique_ptr<InProcessBackend> server_;
  std::unique_ptr<BackendCaller> caller_;
};

// tintaro-backend started as a process on a free port; stopped with SIGTERM.
class BackendProcess {
 public:
  explicit BackendProcess(const std::vector<std::string>& args);
  ~BackendProcess();
  int Port() const { return port_; }
  // Everything the process wrote to stderr so far.
  std::string Log() const;

 private:
  int pid_ = -1;
  int port_ = -1;
  TempFolder folder_;
};

}  // namespace tintaro::testing
