// The start-up update check against a real static host: nginx (Debian's) serving the content
// build's output on 127.0.0.1, as the README's content host section sets it up. A first start
// caches the catalogue; each later start runs the update check to "No updates found". Prints the
// time from start to that line and the bytes exchanged (nginx's own request and response sizes);
// the headline is the bytes for an unchanged catalogue (goal: one request, under 1 KiB).
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/check_update_and_download.h"
#include "platform/content/addressable_content_service.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace fs = std::filesystem;
using namespace tintaro;

namespace {

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  const int port = ntohs(a.sin_port);
  close(s);
  return port;
}

// Reads "<request_length> <bytes_sent> <status>" lines of the access log.
struct Exchange {
  long request = 0, response = 0;
  int status = 0;
};
std::vector<Exchange> ReadLog(const fs::path& log) {
  std::vector<Exchange> out;
  std::ifstream in(log);
  Exchange e;
  while (in >> e.request >> e.response >> e.status)
    out.push_back(e);
  return out;
}

// One start: a fresh engine and content service on the cached catalogue, the update check run to
// its end. The seconds it took, or a negative number when it did not report "No updates found".
double OneStart(const std::string& url, const fs::path& cache) {
  const auto start = std::chrono::steady_clock::now();
  Engine engine;
  engine.Services().http.Set(CreateCurlHttpClient());
  engine.Services().content.Set(
      std::make_unique<AddressableContentService>(&engine, ContentSettings{url, cache}));
  CheckUpdateAndDownload& update =
      engine.CreateObject("update").AddComponent<CheckUpdateAndDownload>();
  for (int i = 0; i < 100000; ++i) {
    engine.Step(1.0 / 60.0);
    if (update.UpdateTextValue().find("No updates found") != std::string::npos) break;
    if (update.UpdateTextValue().find("Please retry!") != std::string::npos) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool found = update.UpdateTextValue().find("No updates found") != std::string::npos;
  engine.Shutdown();
  return found ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path content = argc > 1 ? fs::path(argv[1]) : fs::path(TINTARO_BUILD_ROOT) / "content";
  if (!fs::exists(content / "catalog.json")) {
    std::fprintf(stderr, "no content at %s (build the content target)\n", content.c_str());
    return 1;
  }
  const fs::path work =
      fs::temp_directory_path() / ("bench_content_update." + std::to_string(getpid()));
  fs::create_directories(work / "logs");
  const int port = FreePort();
  std::ofstream(work / "nginx.conf")
      << "daemon off;\nmaster_process off;\nerror_log " << (work / "logs/error.log").string()
      << ";\npid " << (work / "nginx.pid").string() << ";\nevents {}\nhttp {\n"
      << "  log_format sizes '$request_length $bytes_sent $status';\n"
      << "  access_log " << (work / "logs/access.log").string() << " sizes;\n"
      << "  client_body_temp_path " << (work / "tmp").string() << ";\n"
      << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << content.string()
      << ";\n    location / { try_files $uri =404; }\n  }\n}\n";
  const pid_t nginx = fork();
  if (nginx == 0) {
    execlp("nginx", "nginx", "-p", work.c_str(), "-c", (work / "nginx.conf").c_str(), nullptr);
    std::perror("nginx");
    _exit(127);
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  // Until nginx answers.
  {
    Engine probe;
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
      auto client = CreateCurlHttpClient();
      bool done = false;
      HttpRequest request;
      request.method = HttpMethod::Head;
      request.url = url + "/catalog.json";
      client->Send(request, [&](HttpResponse& r) {
        done = true;
        up = r.Ok();
      });
      while (!done) {
        client->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!up) {
      std::fprintf(stderr, "nginx did not start (see %s)\n", (work / "logs").c_str());
      kill(nginx, SIGTERM);
      return 1;
    }
  }

  const fs::path cache = work / "cache";
  // The first start of a player: no cached catalogue, it is fetched whole.
  double first = OneStart(url, cache);
  const std::size_t afterFirst = ReadLog(work / "logs/access.log").size();
  constexpr int kRuns = 20;
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i)
    times.push_back(OneStart(url, cache));
  kill(nginx, SIGTERM);
  waitpid(nginx, nullptr, 0);

  const std::vector<Exchange> log = ReadLog(work / "logs/access.log");
  long firstBytes = 0;
  for (std::size_t i = 0; i < afterFirst && i < log.size(); ++i)
    firstBytes += log[i].request + log[i].response;
  long bytes = 0, notModified = 0;
  for (std::size_t i = afterFirst; i < log.size(); ++i) {
    bytes += log[i].request + log[i].response;
    notModified += log[i].status == 304;
  }
  const std::size_t requests = log.size() - afterFirst;
  std::sort(times.begin(), times.end());
  const bool failed = first < 0 || times.front() < 0;
  std::printf("content: %s (catalogue %ju bytes)\n", content.c_str(),
              static_cast<std::uintmax_t>(fs::file_size(content / "catalog.json")));
  std::printf("first start (catalogue fetched whole): %.1f ms, %zu request(s), %ld bytes\n",
              first * 1000, afterFirst, firstBytes);
  std::printf("unchanged starts: %d, requests %zu (%ld answered 304)\n", kRuns, requests,
              notModified);
  std::printf("start to \"No updates found\": median %.1f ms, best %.1f ms, worst %.1f ms\n",
              times[times.size() / 2] * 1000, times.front() * 1000, times.back() * 1000);
  fs::remove_all(work);
  if (failed) {
    std::fprintf(stderr, "an update check did not end in \"No updates found\"\n");
    return 1;
  }
  std::printf("unchanged catalogue: %ld bytes\n", requests ? bytes / static_cast<long>(kRuns) : 0);
  return 0;
}
