#include "content/file_download.h"

#include <system_error>

namespace tintaro {

struct FileDownload::State {
  HttpClient* http = nullptr;
  HttpClient::RequestId id = 0;
  std::filesystem::path path, partial;
  bool done = false;
  bool ok = false;
  std::string error;

  void Finish(bool succeeded, std::string reason) {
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
  if (state_->done) return;
  state_->http->Cancel(state_->id);
  std::error_code ec;
  std::filesystem::remove(state_->partial, ec);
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
