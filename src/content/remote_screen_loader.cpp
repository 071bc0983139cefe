/*
 * Loads two content templates side by side through one chain: Load requests the template, its
 * completion builds it through Instantiate, and Retry counts a failure and calls Load again until
 * the limit is passed. The `parent` argument selects which of the two sets of flags and counters a
 * step works on. Callbacks reach the component through a Ref, since an answer may come after it is
 * gone. The retry button appears when the retries are used up or a cache clear fails, and is
 * hidden once both templates have been built.
 */
#include "content/remote_screen_loader.h"

#include "content/template_builder.h"
#include "platform/log.h"

namespace tintaro {

void RemoteScreenLoader::Awake() {
  LoadDiscoverScreen();
  LoadTemplate();
}

ContentService* RemoteScreenLoader::Content() const {
  return contentService ? contentService : GetEngine().Services().content.get();
}

void RemoteScreenLoader::LoadDiscoverScreen() {
  if (isLoadingDiscoverScreen) return;
  isLoadingDiscoverScreen = true;
  if (SceneObject* existing = GetEngine().FindObject(kDiscoverScreenName)) {
    // Renamed at once: the destroy takes effect at the end of the frame, and the main screen
    // must never find two.
    existing->SetName(std::string(kDiscoverScreenName) + " (destroyed)");
    GetEngine().Destroy(*existing);
    // This is a plain pointer, so it must not keep the address of an object that is about to be
    // destroyed.
    if (instantiatedTemplate == existing) instantiatedTemplate = nullptr;
    discoverInstance_ = Ref<SceneObject>();
    Log::Info("Destroyed existing instance of DiscoverScreen.");
  }
  Ref<RemoteScreenLoader> self(this);
  Load(
      discoverScreenAddress,
      [self](const ObjectTemplate& objectTemplate) -> std::string {
        RemoteScreenLoader* loader = self.Get();
        return loader ? loader->Instantiate(objectTemplate, kDiscoverScreenName, true) : "";
      },
      mainScreenParent);
}

void RemoteScreenLoader::LoadTemplate() {
  if (isLoadingTemplate) return;
  isLoadingTemplate = true;
  Ref<RemoteScreenLoader> self(this);
  Load(
      templateAddress,
      [self](const ObjectTemplate& objectTemplate) -> std::string {
        RemoteScreenLoader* loader = self.Get();
        return loader ? loader->Instantiate(objectTemplate, loader->templateName, false) : "";
      },
      nullptr);
}

void RemoteScreenLoader::Load(const std::string& address, Completion completion,
                              SceneObject* parent) {
  ContentService* content = Content();
  const bool discover = parent == mainScreenParent;
  auto finished = [this, discover] {
    if (discover)
      isLoadingDiscoverScreen = false;
    else
      isLoadingTemplate = false;
  };
  if (!content) {
    lastError_ = "no content service";
    // Without a service the retries run nested inside this call: with a limit of 3 and a count of
    // 0, Load is entered four times before the button is shown.
    Retry(completion, address, parent);
    finished();
    return;
  }
  ContentOperationPtr op = content->LoadTemplate(address);
  Ref<RemoteScreenLoader> self(this);
  op->OnCompleted(
      [self, op, content, address, completion, parent, finished](ContentOperation& done) {
        RemoteScreenLoader* loader = self.Get();
        if (!loader) return;
        // This shared pointer keeps the template alive past Release(op), so the completion can
        // still build from it.
        std::shared_ptr<const ObjectTemplate> objectTemplate = done.Template();
        std::string error = done.Succeeded() && objectTemplate ? "" : done.Error();
        content->Release(op);
        // A template the registry cannot build is a failed load like a missing one.
        if (error.empty()) error = completion(*objectTemplate);
        if (!error.empty()) {
          Log::Warning("[RemoteScreenLoader] " + address + ": " + error);
          loader->lastError_ = error;
          loader->Retry(completion, address, parent);
        }
        finished();
      });
}

void RemoteScreenLoader::Retry(Completion completion, const std::string& address,
                               SceneObject* parent) {
  // A reference, so the increment lands in the counter of the template that failed. A successful
  // build sets that counter back to 0.
  int& attempts =
      parent == mainScreenParent ? currentRetryAttemptsDiscover : currentRetryAttemptsTemplate;
  ++attempts;
  // With a limit of 3 and a count of 0, the first load is followed by three retries; the fourth
  // failure makes the count 4 and ends the attempts.
  if (attempts > maxRetryAttempts) {
    Log::Error("Failed to load " + address + " after maximum retries.");
    ShowRetryButton();
    return;
  }
  Log::Warning("Loading failed for " + address + ". Retrying " + std::to_string(attempts) + "/" +
               std::to_string(maxRetryAttempts) + "...");
  Load(address, std::move(completion), parent);
}

std::string RemoteScreenLoader::Instantiate(const ObjectTemplate& objectTemplate,
                                            const std::string& name, bool discover) {
  if (!components) return "no template components";
  std::string error;
  SceneObject* parent = discover ? mainScreenParent : nullptr;
  SceneObject* instance = BuildTemplate(GetEngine(), objectTemplate, parent, *components, &error);
  if (!instance) return error;
  // Each kind replaces only its own older instance: releasing whichever came last would take the
  // Discover screen down when the other template arrives after it.
  Ref<SceneObject>& previous = discover ? discoverInstance_ : templateInstance_;
  // The old instance is released only after the new one has been built, so a further template that
  // fails to build leaves the previous one up. For the Discover screen LoadDiscoverScreen has
  // already destroyed the old one and cleared its Ref.
  if (SceneObject* old = previous.Get(); old && old != instance) {
    if (ContentService* content = Content()) content->ReleaseInstance(*old);
  }
  previous = Ref<SceneObject>(instance);
  // Holds whichever of the two was built last; the two Refs are what tells them apart.
  instantiatedTemplate = instance;
  // With an empty templateName the object keeps the name the template gave it.
  if (!name.empty()) instance->SetName(name);
  if (discover) {
    isLoadingDiscoverScreenSuccess = true;
    currentRetryAttemptsDiscover = 0;
    // Behind the main screen's other content.
    instance->SetSiblingIndex(0);
  } else {
    isLoadingTemplateSuccess = true;
    currentRetryAttemptsTemplate = 0;
  }
  if (isLoadingTemplateSuccess && isLoadingDiscoverScreenSuccess) {
    Log::Info("All assets loaded successfully.");
    HideRetryButton();
  }
  return {};
}

void RemoteScreenLoader::ManualRetryLoadingTemplate() {
  if (isLoadingTemplate) {
    Log::Warning("Loading template is already in progress. Please wait for it to complete.");
    return;
  }
  Log::Info("Manual retry for template initiated.");
  LoadTemplate();
}

void RemoteScreenLoader::ManualRetryLoadingDiscoverScreen() {
  if (isLoadingDiscoverScreen) {
    Log::Warning("Loading Discover Screen is already in progress. Please wait for it to complete.");
    return;
  }
  Log::Info("Manual retry for Discover Screen initiated.");
  LoadDiscoverScreen();
}

// The old instance is released before the cache is cleared, so it stays away if the clearing then
// fails. The routine clears and reloads templateAddress alone.
void RemoteScreenLoader::ClearAndReloadAllAssets() {
  // The template being reloaded goes; the Discover screen stays up.
  if (SceneObject* old = templateInstance_.Get()) {
    if (ContentService* content = Content()) content->ReleaseInstance(*old);
    if (instantiatedTemplate == old) instantiatedTemplate = nullptr;
    templateInstance_ = Ref<SceneObject>();
  }
  StartRoutine(ClearRoutine());
}

Routine RemoteScreenLoader::ClearRoutine() {
  ContentService* content = Content();
  if (!content) {
    Log::Error("Failed to clear dependency cache: no content service");
    ShowRetryButton();
    co_return;
  }
  ContentOperationPtr clear = content->ClearDependencyCache(templateAddress);
  // The lambda may refer to the local `clear` across the wait, because locals of a coroutine live
  // in its frame until it ends.
  co_await WaitUntil([&clear] { return clear->IsDone(); });
  if (clear->Succeeded()) {
    Log::Info("Dependency cache cleared successfully.");
    content->Release(clear);
    LoadTemplate();
  } else {
    // The reason is read before Release gives the operation back.
    Log::Error("Failed to clear dependency cache: " + clear->Error());
    content->Release(clear);
    ShowRetryButton();
  }
}

void RemoteScreenLoader::ShowRetryButton() {
  // The button is optional: without one, failures show only in the log and in LastError().
  if (netRetryButton) netRetryButton->SetActive(true);
}

void RemoteScreenLoader::HideRetryButton() {
  if (netRetryButton) netRetryButton->SetActive(false);
}

}  // namespace tintaro
