/*
 * Runs a PostgreSQL server in a folder and tells tests how to reach it. Start clears the folder,
 * runs initdb and pg_ctl, and records the port and the failure reason in cluster.txt, which Attach
 * reads in other processes. SharedPostgresCluster tries to attach first and starts a server of its
 * own only when the run folder has no record. The folder holds all lasting state, so stopping
 * needs nothing but its path.
 */
#include "support/postgres_cluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace tintaro::testing {
namespace fs = std::filesystem;
namespace {

// The newest installed PostgreSQL's bin folder, or empty.
fs::path PostgresBin() {
  // The variable wins over the search and is taken as it stands, without a look for initdb in it.
  if (const char* forced = std::getenv("TINTARO_POSTGRES_BIN")) return forced;
  std::vector<fs::path> found;
  // With an error code, a missing folder yields an empty loop instead of an exception, and the
  // caller reports that PostgreSQL is not installed.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error))
    if (fs::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  if (found.empty()) return {};
  // The paths end in "<version>/bin", so the version is the parent's name. It is compared as a
  // number: as text, "9" would sort after "16" and be taken for the newest.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::atoi(a.parent_path().filename().c_str()) <
           std::atoi(b.parent_path().filename().c_str());
  });
  return found.back();
}

// Runs argv (as the user "postgres" when we are root) and waits; true on exit status 0.
bool Run(std::vector<std::string> argv, const fs::path& output) {
  // The "--" ends runuser's own options, so that flags such as "-D" reach the command.
  if (geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    FILE* out = std::fopen(output.c_str(), "a");
    if (out) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    // execvp needs mutable pointers and a null at the end. The pointers refer to the strings in
    // `argv`, which stay alive until the process image is replaced.
    std::vector<char*> args;
    for (std::string& arg : argv)
      args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stream buffers the child
    // inherited from the test process; the non-zero status makes Run return false.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back. The
// socket is closed so that the server can bind the port itself. The result is 0 if either call
// fails.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

}  // namespace

PostgresCluster PostgresCluster::Start(const fs::path& folder, bool durable) {
  PostgresCluster cluster;
  // A server left over from an earlier run in this folder has to stop before its data is deleted.
  StopAndRemove(folder);
  fs::path bin = PostgresBin();
  if (bin.empty()) {
    cluster.reason_ = "PostgreSQL is not installed (Debian package postgresql)";
  } else if (geteuid() == 0 && !getpwnam("postgres")) {
    cluster.reason_ = "running as root and there is no user 'postgres' to run PostgreSQL as";
  } else {
    fs::create_directories(folder);
    // As root, Run executes the tools as "postgres", so that user must own the folder before
    // initdb creates the data in it.
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
      }
    }
    fs::permissions(folder, fs::perms::owner_all);
    fs::path log = folder / "log";
    int port = FreePort();
    // "-k" puts the Unix socket in the cluster's folder instead of a system directory that an
    // unprivileged user may be unable to write to.
    std::string options = "-p " + std::to_string(port) + " -k " + folder.string() +
                          " -c listen_addresses=127.0.0.1 -c max_connections=200";
    if (!durable) options += " -c fsync=off -c synchronous_commit=off";
    // "-A trust" lets clients in without a password, which is why ConnectionString names only the
    // user "test" created here.
    if (!Run({(bin / "initdb").string(), "-D", (folder / "data").string(), "-A", "trust", "-U",
              "test", "-E", "UTF8", "--no-sync"},
             "/dev/null")) {
      cluster.reason_ = "initdb failed in " + folder.string();
    } else if (!Run({(bin / "pg_ctl").string(), "-D", (folder / "data").string(), "-o", options,
                     "-l", log.string(), "-w", "start"},
                    "/dev/null")) {
      cluster.reason_ = "PostgreSQL did not start; see " + log.string();
    } else {
      // Set only after "pg_ctl -w" has seen the server come up. On the failing branches the port
      // stays 0, and that is what Available tests.
      cluster.port_ = port;
    }
  }
  // Other processes of the run read the outcome from the folder.
  fs::create_directories(folder);
  // The first line is the port, the second the reason, blank on success. Attach reads them in this
  // order.
  std::ofstream(folder / "cluster.txt") << cluster.port_ << "\n" << cluster.reason_ << "\n";
  return cluster;
}

PostgresCluster PostgresCluster::Attach(const fs::path& folder) {
  PostgresCluster cluster;
  std::ifstream file(folder / "cluster.txt");
  // A recorded failure reads as port 0 and goes on to fetch its reason; only a missing or
  // unreadable record ends here.
  if (!(file >> cluster.port_)) {
    cluster.port_ = 0;
    cluster.reason_ = "no cluster in " + folder.string();
    return cluster;
  }
  // Skips the line break after the port; without this getline would return a blank reason.
  file.ignore();
  std::getline(file, cluster.reason_);
  return cluster;
}

void PostgresCluster::StopAndRemove(const fs::path& folder) {
  std::error_code error;
  // The server keeps this file while it runs. An immediate stop skips the orderly shutdown, which
  // is enough for data that is about to be deleted, and "-w" waits until the server is gone.
  if (fs::exists(folder / "data" / "postmaster.pid")) {
    fs::path bin = PostgresBin();
    if (!bin.empty())
      Run({(bin / "pg_ctl").string(), "-D", (folder / "data").string(), "-m", "immediate", "-w",
           "stop"},
          "/dev/null");
  }
  // The error code form does not throw on failure, which matters because ~OwnCluster calls this.
  fs::remove_all(folder, error);
}

std::string PostgresCluster::ConnectionString(const std::string& schema) const {
  std::string text = "host=127.0.0.1 port=" + std::to_string(port_) + " user=test dbname=postgres";
  // The quotes hold the value together, as it contains a space. For the schema "s1" the text ends
  // in options='-c search_path=s1'.
  if (!schema.empty()) text += " options='-c search_path=" + schema + "'";
  return text;
}

namespace {

// The cluster this process started for itself, stopped when the process ends.
struct OwnCluster {
  fs::path folder;
  PostgresCluster cluster;
  ~OwnCluster() { PostgresCluster::StopAndRemove(folder); }
};

}  // namespace

const PostgresCluster& SharedPostgresCluster(const fs::path& runFolder) {
  static const PostgresCluster shared = PostgresCluster::Attach(runFolder);
  // Only a missing record leads to a private cluster. A recorded failure, such as a failed initdb,
  // is returned as it is and not tried again. The test relies on the opening words of the reason
  // that Attach sets.
  if (shared.Available() || shared.Reason().rfind("no cluster", 0) != 0) return shared;
  // The lambda's result is built directly in the static. A temporary would run ~OwnCluster and
  // stop the server just started. The process id keeps the folders of parallel test binaries
  // apart.
  static const OwnCluster own = [] {
    fs::path folder = fs::temp_directory_path() / ("tintaro-pg-" + std::to_string(getpid()));
    return OwnCluster{folder, PostgresCluster::Start(folder, false)};
  }();
  return own.cluster;
}

}  // namespace tintaro::testing
