#include "content/picture_download.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/thread_priority.h"

namespace tintaro {

// The decoding thread touches only `mutex` and `decoded` here. The work it runs has its own copies
// of the path and limits, or shares ownership of the body.
struct PictureDownload::State {
  std::string url;
  PictureLimits limits;
  HttpClient* http = nullptr;
  HttpClient::RequestId id = 0;
  bool done = false;
  bool networkFailed = false;
  std::string error;
  std::shared_ptr<Texture> texture;

  // What the decoding thread hands over; taken on the main thread by Take().
  struct Decoded {
    std::optional<PixelBuffer> pixels;
    bool networkFailed = false;
    std::string error;
  };
  std::mutex mutex;
  std::optional<Decoded> decoded;  // guarded by `mutex`
  bool decoding = false;

  // `network` is true when the bytes could not be obtained (no client, a bad response, an
  // unreadable or oversized file) and false when they arrived but did not decode.
  void Fail(std::string reason, bool network) {
    done = true;
    networkFailed = network;
    error = std::move(reason);
  }
  // Checks the stated size against the limits (inside the codec, before any pixel memory) and
  // decodes.
  static Decoded Decode(std::string_view bytes, const PictureLimits& limits) {
    Decoded out;
    if (limits.gifFirstFrame && codec::IsGif(bytes))
      out.pixels = codec::DecodeGifFirstFrame(bytes, &out.error, limits.pixels);
    else
      out.pixels = codec::Decode(bytes, &out.error, limits.pixels);
    return out;
  }
  static Decoded ReadFile(const std::filesystem::path& path, const PictureLimits& limits) {
    Decoded out;
    // Holds for the early return only: a file that was read gets a fresh Decoded from Decode,
    // where the flag is false.
    out.networkFailed = true;
    std::optional<std::string> bytes = files::ReadFile(path);
    // The size is tested again because the file may have grown since the constructor measured it.
    if (!bytes || bytes->size() > static_cast<std::size_t>(limits.maxBytes)) {
      out.error = "cannot read " + path.string();
      return out;
    }
    return Decode(*bytes, limits);
  }
  // Reading and decoding run on a thread of their own (a picture of a few MB decodes for tens of
  // milliseconds); the thread keeps the state alive, so a download dropped meanwhile only lets
  // its result go.
  static void Start(const std::shared_ptr<State>& state, std::function<Decoded()> work) {
    // Set before the thread exists, because Take ignores any result while this is false.
    state->decoding = true;
    std::thread([state, work = std::move(work)] {
      LowerThisThreadsPriority();
      // Runs outside the lock, so Take on the main thread never waits for a decode, only for the
      // short handover.
      Decoded result = work();
      std::lock_guard<std::mutex> lock(state->mutex);
      state->decoded = std::move(result);
    }).detach();
  }
  // On the main thread: the texture is made here.
  void Take() {
    if (done || !decoding) return;
    std::optional<Decoded> result;
    {
      std::lock_guard<std::mutex> lock(mutex);
      result = std::move(decoded);
      // A moved-from optional still counts as filled; the reset marks the result as taken.
      decoded.reset();
    }
    if (!result) return;
    decoding = false;
    if (!result->pixels) return Fail(std::move(result->error), result->networkFailed);
    texture = MakeTexture(*result->pixels);
    done = true;
  }
};

PictureDownload::PictureDownload(Engine& engine, std::string url, PictureLimits limits)
    : state_(std::make_shared<State>()) {
  state_->url = std::move(url);
  state_->limits = limits;
  if (state_->url.rfind("file://", 0) == 0) {
    const std::filesystem::path path = state_->url.substr(7);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
      state_->Fail("cannot read " + path.string() + ": " + ec.message(), true);
      return;
    }
    // Refused by size before any thread is started or any byte is read.
    if (size > static_cast<std::uintmax_t>(limits.maxBytes)) {
      state_->Fail(path.string() + " has " + std::to_string(size) + " bytes, over the limit of " +
                       std::to_string(limits.maxBytes),
                   true);
      return;
    }
    State::Start(state_, [path, limits] { return State::ReadFile(path, limits); });
    return;
  }
  state_->http = engine.Services().http.get();
  if (!state_->http) {
    state_->Fail("no HTTP client in this build", true);
    return;
  }
  HttpRequest request;
  request.url = state_->url;
  request.maxBodyBytes = limits.maxBytes;
  // Weak, so a waiting request does not keep a dropped download alive.
  std::weak_ptr<State> weak = state_;
  state_->id = state_->http->Send(std::move(request), [weak](HttpResponse& response) {
    std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    if (!response.Ok()) return state->Fail(response.Reason(), true);
    // std::function may copy its closure; sharing the body keeps such a copy from duplicating the
    // picture's bytes.
    auto body = std::make_shared<std::string>(std::move(response.body));
    State::Start(state, [body, limits = state->limits] { return State::Decode(*body, limits); });
  });
}

PictureDownload::~PictureDownload() {
  if (state_->http && !state_->done && !state_->decoding) state_->http->Cancel(state_->id);
}

const std::string& PictureDownload::Url() const {
  return state_->url;
}
bool PictureDownload::IsDone() const {
  state_->Take();
  return state_->done;
}
bool PictureDownload::NetworkFailed() const {
  state_->Take();
  return state_->networkFailed;
}
bool PictureDownload::Succeeded() const {
  state_->Take();
  // A failure is also done, but leaves no texture.
  return state_->done && state_->texture != nullptr;
}
const std::string& PictureDownload::Error() const {
  state_->Take();
  return state_->error;
}
std::shared_ptr<Texture> PictureDownload::GetTexture() const {
  state_->Take();
  return state_->texture;
}

std::string ResolvePictureAddress(const std::string& contentBase, const std::string& domain) {
  // A full address, or any address without a base to join it to, is returned unchanged.
  if (domain.find("://") != std::string::npos || contentBase.empty()) return domain;
  std::string base = contentBase;
  if (base.find("://") == std::string::npos)
    base = "file://" + std::filesystem::absolute(base).lexically_normal().string();
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  std::string relative = domain;
  while (!relative.empty() && relative.front() == '/')
    relative.erase(0, 1);
  return base + "/" + relative;
}

}  // namespace tintaro
