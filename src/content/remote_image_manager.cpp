/*
 * Pairs a newline-separated list of picture names with the active "Image" elements below a view
 * and downloads the pictures one after another, pausing when memory runs high. Each texture goes
 * into an LRU cache, and showing_ records which element shows it. Update checks those records
 * every frame and loads a picture again when the GPU has lost its pixels. Start has to create the
 * cache before LoadImage runs. The registration at the end checks a template's settings and sets
 * up a manager from them.
 */
#include "content/remote_image_manager.h"

#include <algorithm>

#include "content/template_builder.h"
#include "platform/log.h"
#include "platform/system_memory.h"
#include "platform/ui.h"
#include "platform/zip_archive.h"

namespace tintaro {

namespace {

// Walks the tree depth first, a parent before its children, so the elements come out in hierarchy
// order. An inactive child is skipped with everything below it. `max` caps the whole list, because
// the recursion shares `out`.
void CollectElements(SceneObject& object, std::vector<Ref<Image>>& out, int max) {
  for (std::size_t i = 0; i < object.ChildCount() && static_cast<int>(out.size()) < max; ++i) {
    SceneObject& child = object.Child(i);
    if (!child.ActiveInHierarchy()) continue;
    if (child.Name() == "Image")
      if (Image* image = child.GetComponent<Image>()) out.emplace_back(image);
    CollectElements(child, out, max);
  }
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

}  // namespace

void ShowWholeTexture(Image& element, std::shared_ptr<Texture> texture) {
  element.SetSprite(Sprite::Whole(std::move(texture)));
}

void RemoteImageManager::Start() {
  imageCache.emplace(maxCacheSize);
  StartRoutine(LoadImages());
}

Routine RemoteImageManager::LoadImages() {
  // Finished() turns true here too, so a caller that waits for it is not left hanging by a missing
  // setting.
  if (!remoteImageText || !scrollViewParent) {
    Log::Error(!remoteImageText ? "[RemoteImageManager] The remote image text is not set."
                                : "[RemoteImageManager] The scroll view is not set.");
    finished_ = true;
    co_return;
  }
  std::vector<Ref<Image>> elements;
  CollectElements(*scrollViewParent, elements, maxImagesToLoad);
  std::vector<std::string> names;
  const std::string& text = remoteImageText->GetText();
  // Empty lines are kept, because a name's position picks its element: "a.png\n\nb.png" gives
  // three names, so b.png goes to the third element and the second stays as it was.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < names.size() && i < elements.size(); ++i) {
    const std::string name = Trim(names[i]);
    if (name.empty()) {
      Log::Warning("Invalid or missing file name at index " + std::to_string(i) +
                   ". Skipping image.");
      continue;
    }
    // Named first: g++ 12 mishandles temporaries inside a co_await expression.
    const std::string address = domain + name;
    const std::vector<Ref<Image>> target{elements[i]};
    // Waiting here keeps the downloads one at a time. A failed load is counted and logged inside,
    // and the loop goes on with the next name.
    co_await LoadImage(address, target);
    const bool high = memoryUsageIsHigh ? memoryUsageIsHigh() : MemoryUsageIsHigh();
    if (high) {
      Log::Warning("Memory usage is high. Pausing for a moment...");
      co_await WaitForSeconds(1);
    }
  }
  finished_ = true;
}

void RemoteImageManager::Update() {
  // The elements of each lost picture, loaded again together.
  std::vector<std::pair<std::string, std::vector<Ref<Image>>>> lost;
  // `i` moves on only past an entry that stays, since erasing shifts the next one into its place.
  // An entry goes when its element or texture is gone, when the element shows something else, or
  // when the pixels are lost; a successful reload then adds a new entry through Show.
  for (std::size_t i = 0; i < showing_.size();) {
    Showing& showing = showing_[i];
    const std::shared_ptr<Texture> texture = showing.texture.lock();
    Image* element = showing.element.Get();
    const bool shown =
        element && texture && element->GetSprite() && element->GetSprite()->texture == texture;
    const auto* pixels = dynamic_cast<const PixelTexture*>(texture.get());
    if (shown && !(pixels && pixels->PixelsLost())) {
      ++i;
      continue;
    }
    if (shown) {
      auto same = std::find_if(lost.begin(), lost.end(),
                               [&](const auto& entry) { return entry.first == showing.address; });
      if (same == lost.end()) {
        // The lost texture must leave the cache, or LoadImage would find it there and show it
        // again. Another texture under the same address is left in place.
        if (imageCache->ContainsKey(showing.address) && imageCache->Get(showing.address) == texture)
          imageCache->Remove(showing.address);
        same = lost.insert(lost.end(), {showing.address, {}});
      }
      same->second.emplace_back(element);
    }
    showing_.erase(showing_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (auto& [address, elements] : lost) {
    Log::Info("[RemoteImageManager] The GPU lost " + address + "; loading it again.");
    StartRoutine(LoadImage(address, std::move(elements), true));
  }
}

// The arguments are taken by value because the coroutine outlives its caller's locals, such as the
// list in Update. Targets are looked up again after the download, since an element may be
// destroyed while the routine waits.
Routine RemoteImageManager::LoadImage(std::string address, std::vector<Ref<Image>> elements,
                                      bool again) {
  if (imageCache->ContainsKey(address)) {
    const std::shared_ptr<Texture> cached = imageCache->Get(address);
    for (const Ref<Image>& target : elements)
      if (Image* image = target.Get()) Show(*image, cached, address, again);
    Log::Info("Image loaded from cache: " + address);
    co_return;
  }
  PictureDownload download(GetEngine(), address, limits);
  while (!download.IsDone())
    co_await NextFrame();
  if (download.NetworkFailed()) {
    ++failed_;
    Log::Error("Failed to download image at " + address + ": " + download.Error());
    co_return;
  }
  if (!download.Succeeded()) {
    ++failed_;
    Log::Error("Failed to create texture from downloaded image at " + address + ".");
    Log::Error("[RemoteImageManager] " + address + " was refused: " + download.Error());
    co_return;
  }
  std::shared_ptr<Texture> texture = download.GetTexture();
  // Shown only: the decoded pixels need not stay beside the GPU's copy.
  if (auto* pixels = dynamic_cast<PixelTexture*>(texture.get())) pixels->releaseAfterUpload = true;
  imageCache->Add(address, texture);
  for (const Ref<Image>& target : elements)
    if (Image* image = target.Get()) Show(*image, texture, address, again);
}

void RemoteImageManager::Show(Image& element, const std::shared_ptr<Texture>& texture,
                              const std::string& address, bool again) {
  ShowWholeTexture(element, texture);
  // The entry holds the texture weakly, so watching a picture does not keep it in memory once the
  // cache and the elements have let it go.
  showing_.push_back({&element, address, texture});
  if (!again) shown_.push_back(address);
}

void RegisterRemoteImageComponents(TemplateComponents& components,
                                   std::function<std::string()> contentBase) {
  // All settings are checked before the first object or component is made, so a refusal leaves the
  // object as it was.
  components.Register(
      "RemoteImageManager",
      [contentBase](SceneObject& object, const JsonValue& settings, std::string& error) {
        std::string files;
        const JsonValue& list = settings["files"];
        if (list.IsString()) {
          files = list.AsString();
        } else if (list.IsArray()) {
          for (std::size_t i = 0; i < list.Size(); ++i) {
            if (!list[i].IsString()) {
              error = "\"files\" must hold names";
              return false;
            }
            files += (i ? "\n" : "") + list[i].AsString();
          }
        } else {
          error = "\"files\" must be the picture names (a string of lines or an array)";
          return false;
        }
        std::string domain = settings.Has("domain") ? settings["domain"].AsString() : "images/";
        const bool remote = domain.rfind("http://", 0) == 0 || domain.rfind("https://", 0) == 0;
        if (!remote && (domain.find(':') != std::string::npos ||
                        (!domain.empty() && !IsSafeZipEntryName(domain)))) {
          error = "\"domain\" must be an http(s) address or a folder below the content host";
          return false;
        }
        // Checks the joined text, not the array entries, so a line break inside an entry is split
        // here just as LoadImages will split it. `<=` lets an empty last line in; after the last
        // line `start` is files.size() + 1 and the loop ends.
        for (std::size_t start = 0; start <= files.size();) {
          std::size_t end = files.find('\n', start);
          if (end == std::string::npos) end = files.size();
          const std::string name = Trim(files.substr(start, end - start));
          if (!name.empty() && (name.find(':') != std::string::npos || !IsSafeZipEntryName(name))) {
            error = "the picture name \"" + name + "\" is not a relative path in its folder";
            return false;
          }
          start = end + 1;
        }
        SceneObject& holder = object.GetEngine().CreateObject("file_names", &object);
        // The holder only carries the names for LoadImages, which reads the text of an inactive
        // object all the same.
        holder.SetActive(false);
        Text& text = holder.AddComponent<Text>();
        text.SetText(files);
        RemoteImageManager& manager = object.AddComponent<RemoteImageManager>();
        manager.remoteImageText = &text;
        manager.scrollViewParent = &object;
        manager.domain =
            remote ? domain : ResolvePictureAddress(contentBase ? contentBase() : "", domain);
        return true;
      });
}

}  // namespace tintaro
