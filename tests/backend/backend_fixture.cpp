/*
 * Runs a real backend for tests, either on a thread of the test process or as a forked child, and
 * calls it over HTTP. A storage test passes through SetUp, which opens and migrates a database and
 * fills the settings, and then StartServer, which copies the settings into a new server and points
 * a new caller at its port. Settings therefore have to change before StartServer. The clock is
 * shared instead of copied: the server reads the test's atomic through a pointer, so Advance moves
 * time while it runs.
 */
#include "backend_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "migrations.h"
#include "secrets.h"
#include "support/postgres_cluster.h"

namespace tintaro::testing {

std::string StorageName(const ::testing::TestParamInfo<Storage>& info) {
  return info.param == Storage::SQLite ? "SQLite" : "PostgreSQL";
}

// Calls.

BackendCaller::BackendCaller(int port) : client_("127.0.0.1", port) {
  client_.set_connection_timeout(5);
  client_.set_read_timeout(10);
}

// No response at all gives the default Reply, with status 0 and a null body, so callers see a
// failed expectation and not an exception from here.
Reply BackendCaller::ToReply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;
  reply.status = result->status;
  // With exceptions off, text that is not JSON becomes a discarded value, for which Code() answers
  // 0.
  reply.body = nlohmann::json::parse(result->body, nullptr, false);
  reply.retryAfter = result->get_header_value("Retry-After");
  return reply;
}

Reply BackendCaller::Post(const std::string& path, const std::string& body,
                          const std::string& token) {
  httplib::Headers headers;
  // An empty token sends no header at all, which is how tests make calls without a session.
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return ToReply(client_.Post(path, headers, body, "application/json"));
}

Reply BackendCaller::Put(const std::string& path, const std::string& body,
                         const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return ToReply(client_.Put(path, headers, body, "application/json"));
}

Reply BackendCaller::Get(const std::string& path, const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return ToReply(client_.Get(path, headers));
}

std::string BackendCaller::Register(const std::string& email, const std::string& password,
                                    const std::string& name) {
  Reply reply =
      Post("/v1/register", {{"email", email}, {"password", password}, {"username", name}});
  // EXPECT records the failure but lets the test go on; an error object without a token then
  // yields "".
  EXPECT_EQ(reply.status, 200) << reply.body.dump();
  return reply.body.value("sessionToken", "");
}

std::string BackendCaller::SignIn(const std::string& email, const std::string& password) {
  Reply reply = Post("/v1/login/email", {{"email", email}, {"password", password}});
  EXPECT_EQ(reply.status, 200) << reply.body.dump();
  return reply.body.value("sessionToken", "");
}

std::string BackendCaller::SignInDevice(const std::string& secret) {
  Reply reply = Post("/v1/login/device", {{"deviceSecret", secret}, {"createAccount", true}});
  EXPECT_EQ(reply.status, 200) << reply.body.dump();
  return reply.body.value("sessionToken", "");
}

void BackendCaller::SetStatistic(const std::string& token, const std::string& name, long value) {
  // The doubled inner braces make an array of one object, as in
  // {"statistics":[{"name":"Money","value":7}]}.
  Reply reply =
      Post("/v1/statistics", {{"statistics", {{{"name", name}, {"value", value}}}}}, token);
  EXPECT_EQ(reply.status, 200) << reply.body.dump();
}

// Databases and servers.

std::unique_ptr<backend::Database> OpenTestDatabase(Storage storage, const TempFolder& folder,
                                                    std::string* location, std::string* reason) {
  std::string error;
  std::unique_ptr<backend::Database> db;
  if (storage == Storage::SQLite) {
    *location = "sqlite:" + (folder.Path() / "backend.db").string();
    db = backend::OpenDatabase(*location, &error);
  } else {
    const PostgresCluster& cluster = SharedPostgresCluster(TINTARO_TEST_POSTGRES_DIR);
    if (!cluster.Available()) {
      *reason = "PostgreSQL cases skipped: " + cluster.Reason();
      return nullptr;
    }
    // Each test gets its own schema on the shared cluster.
    std::string schema = "t_" + backend::RandomHex(6);
    // This connection only creates the schema and closes at the end of the block; the one returned
    // is opened with the schema in its connection string.
    std::unique_ptr<backend::Database> admin =
        backend::OpenDatabase(cluster.ConnectionString(), &error);
    if (!admin || !admin->Run("CREATE SCHEMA " + schema).ok) {
      *reason = "cannot create a schema: " + error;
      return nullptr;
    }
    *location = cluster.ConnectionString(schema);
    db = backend::OpenDatabase(*location, &error);
  }
  if (!db || !backend::ApplyMigrations(*db, &error)) {
    *reason = "cannot open the test database: " + error;
    return nullptr;
  }
  return db;
}

backend::ServiceSettings TestServiceSettings(std::atomic<std::int64_t>* clock) {
  backend::ServiceSettings settings;
  settings.hashCost = backend::HashCost::LightForTestsOnly;
  *clock = 1'700'000'000;
  // The lambda keeps the pointer, so the atomic must outlive the server. BackendTest declares
  // clock_ before server_ and so destroys it later.
  settings.clock = [clock] { return clock->load(); };
  return settings;
}

InProcessBackend::InProcessBackend(backend::Database& db, backend::ServiceSettings settings,
                                   backend::HttpSettings http)
    : service_(db, std::move(settings)), api_(service_, http) {
  // Port 0 lets the system pick a free port. Binding before the thread starts makes Port() valid
  // as soon as the constructor returns.
  port_ = api_.Bind("127.0.0.1", 0);
  thread_ = std::thread([this] { api_.Listen(); });
  // The listen loop starts on its thread; a connection made before it is queued by the kernel.
}

InProcessBackend::~InProcessBackend() {
  // The thread uses api_, so it must end before the members go; destroying a joinable std::thread
  // would also terminate the program.
  api_.Stop();
  if (thread_.joinable()) thread_.join();
}

void BackendTest::SetUp() {
  std::string reason;
  db_ = OpenTestDatabase(GetParam(), folder_, &location_, &reason);
  // This returns with the settings unfilled, so a derived SetUp has to check IsSkipped() before it
  // goes on.
  if (!db_) GTEST_SKIP() << reason;
  settings = TestServiceSettings(&clock_);
  http.logRequests = false;
}

void BackendTest::StartServer() {
  server_ = std::make_unique<InProcessBackend>(*db_, settings, http);
  ASSERT_GT(server_->Port(), 0);
  caller_ = std::make_unique<BackendCaller>(server_->Port());
}

// Processes.

BackendProcess::BackendProcess(const std::vector<std::string>& args) {
  std::filesystem::path out = folder_.Path() / "stdout", err = folder_.Path() / "stderr";
  pid_ = fork();
  if (pid_ == 0) {
    FILE* o = std::fopen(out.c_str(), "w");
    FILE* e = std::fopen(err.c_str(), "w");
    if (o) dup2(fileno(o), 1);
    if (e) dup2(fileno(e), 2);
    std::vector<std::string> argv = {TINTARO_BACKEND_PROGRAM, "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
      pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    // Reached only if execv fails. _exit keeps the child from running on as a second copy of the
    // test program.
    _exit(127);
  }
  // The program prints "listening on HOST:PORT" once it is bound.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls the output file for up to 20 seconds; port_ stays -1 if the line never comes or the
  // program ends early.
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(out);
    std::string line;
    if (std::getline(file, line) && line.rfind("listening on ", 0) == 0) {
      port_ = std::stoi(line.substr(line.rfind(':') + 1));
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child is already reaped, so the destructor must not signal or wait for a pid the
      // system may reuse.
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

BackendProcess::~BackendProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting here ensures the process has ended before its output folder is destroyed.
    waitpid(pid_, nullptr, 0);
  }
}

std::string BackendProcess::Log() const {
  std::ifstream file(folder_.Path() / "stderr");
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace tintaro::testing
