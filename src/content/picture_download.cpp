#include "content/picture_download.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tintaro {

struct PictureDownload::State {
  std::string url;
  PictureLimits limits;
  HttpClient* http = nullptr;
  HttpClient::RequestId id = 0;
  bool done = false;
  bool networkFailed = false;
  std::string error;
  std::shared_ptr<Texture> texture;

  void Fail(std::string reason, bool network) {
    done = true;
    networkFailed = network;
    error = std::move(reason);
  }
  // Checks the stated size against the limits (inside the codec, before any pixel memory) and
  // decodes.
  void Decode(std::string_view bytes) {
    std::string reason;
    std::optional<PixelBuffer> pixels;
    if (limits.gifFirstFrame && codec::IsGif(bytes))
      pixels = codec::DecodeGifFirstFrame(bytes, &reason, limits.pixels);
    else
      pixels = codec::Decode(bytes, &reason, limits.pixels);
    if (!pixels) return Fail(reason, false);
    texture = MakeTexture(*pixels);
    done = true;
  }
  void ReadFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Fail("cannot read " + path.string() + ": " + ec.message(), true);
    if (size > static_cast<std::uintmax_t>(limits.maxBytes))
      return Fail(path.string() + " has " + std::to_string(size) + " bytes, over the limit of " +
                      std::to_string(limits.maxBytes),
                  true);
    std::optional<std::string> bytes = files::ReadFile(path);
    if (!bytes || bytes->size() > static_cast<std::size_t>(limits.maxBytes))
      return Fail("cannot read " + path.string(), true);
    Decode(*bytes);
  }
};

PictureDownload::PictureDownload(Engine& engine, std::string url, PictureLimits limits)
    : state_(std::make_shared<State>()) {
  state_->url = std::move(url);
  state_->limits = limits;
  if (state_->url.rfind("file://", 0) == 0) {
    state_->ReadFile(state_->url.substr(7));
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
  std::weak_ptr<State> weak = state_;
  state_->id = state_->http->Send(std::move(request), [weak](HttpResponse& response) {
    std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    if (!response.Ok()) return state->Fail(response.Reason(), true);
    std::string body = std::move(response.body);
    state->Decode(body);
  });
}

PictureDownload::~PictureDownload() {
  if (state_->http && !state_->done) state_->http->Cancel(state_->id);
}

const std::string& PictureDownload::Url() const {
  return state_->url;
}
bool PictureDownload::IsDone() const {
  return state_->done;
}
bool PictureDownload::NetworkFailed() const {
  return state_->networkFailed;
}
bool PictureDownload::Succeeded() const {
  return state_->done && state_->texture != nullptr;
}
const std::string& PictureDownload::Error() const {
  return state_->error;
}
std::shared_ptr<Texture> PictureDownload::GetTexture() const {
  return state_->texture;
}

std::string ResolvePictureAddress(const std::string& contentBase, const std::string& domain) {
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
