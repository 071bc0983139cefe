/*
 * Streams an HTTP body into a locked partial file and renames it to its final path once the client
 * reports success. The constructor prepares the folders and the lock and sends the request; the
 * callback ends in State::Finish, which settles the result that IsDone, Succeeded and Error read.
 * The callback holds the shared state weakly, so an answer arriving after the object is gone does
 * nothing.
 */
#include "content/file_download.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <system_error>

#include "platform/log.h"

namespace tintaro {

namespace {

// An exclusive lock on `path` (created when missing), or -1 when another holds it or the file
// cannot be opened. The lock goes with the descriptor.
int LockFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // LOCK_NB makes a held lock fail at once instead of blocking the main thread. A flock belongs to
  // the open file description, so a second open in this same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

struct FileDownload::State {
  HttpClient* http = nullptr;
  HttpClient::RequestId id = 0;
  std::filesystem::path path, partial;
  int lock = -1;  // held on the partial file while the download runs
  bool done = false;
  bool ok = false;
  std::string error;

  ~State() { Unlock(); }
  void Unlock() {
    if (lock >= 0) ::close(lock);
    lock = -1;
  }

  // A failed rename turns a success into a failure, so `ok` means that the file is at its path.
  void Finish(bool succeeded, std::string reason) {
    Unlock();
    done = true;
    ok = succeeded;
    error = std::move(reason);
    std::error_code ec;
    if (ok) {
      std::filesystem::rename(partial, path, ec);
      if (ec) {
        ok = false;
        error = "cannot store it (" + ec.message() + ")";
      }
    }
    if (!ok) std::filesystem::remove(partial, ec);
  }
};

FileDownload::FileDownload(HttpClient* http, std::string url, std::filesystem::path path,
                           std::filesystem::path partialPath, std::int64_t maxBytes)
    : state_(std::make_shared<State>()) {
  state_->http = http;
  state_->path = std::move(path);
  state_->partial = std::move(partialPath);
  std::error_code ec;
  std::filesystem::create_directories(state_->path.parent_path(), ec);
  std::filesystem::create_directories(state_->partial.parent_path(), ec);
  // Taken before the body is written (the client truncates the same file, keeping the lock).
  state_->lock = LockFile(state_->partial);
  if (!http) {
    state_->Finish(false, "no HTTP client in this build");
    return;
  }
  HttpRequest request;
  request.url = std::move(url);
  request.toFile = state_->partial;
  request.maxBodyBytes = maxBytes;
  std::weak_ptr<State> weak = state_;
  state_->id = http->Send(std::move(request), [weak](HttpResponse& response) {
    if (std::shared_ptr<State> state = weak.lock()) state->Finish(response.Ok(), response.Reason());
  });
}

FileDownload::~FileDownload() {
  // Finish has already renamed or removed the partial file. When it has not run, `http` is not
  // null, because the constructor finishes at once without a client.
  if (state_->done) return;
  state_->http->Cancel(state_->id);
  std::error_code ec;
  std::filesystem::remove(state_->partial, ec);
  state_->Unlock();
}

int FileDownload::RemoveAbandoned(const std::filesystem::path& folder, const std::string& suffix) {
  std::error_code ec;
  int removed = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // At least one character must precede the suffix: for ".part", "7-9.part" qualifies and
    // ".part" does not.
    if (name.size() <= suffix.size() || !name.ends_with(suffix) || !it->is_regular_file(ec))
      continue;
    // Held means a download (of this run or another) is writing it.
    const int fd = LockFile(it->path());
    if (fd < 0) continue;
    // A code of its own, because `ec` ends the loop and one failed removal should not.
    std::error_code removeError;
    if (std::filesystem::remove(it->path(), removeError)) {
      ++removed;
      Log::Info("Removed the partial download " + it->path().string() + " of an earlier run");
    }
    ::close(fd);
  }
  return removed;
}

bool FileDownload::IsDone() const {
  return state_->done;
}
bool FileDownload::Succeeded() const {
  return state_->done && state_->ok;
}
const std::string& FileDownload::Error() const {
  return state_->error;
}

}  // namespace tintaro
