// Loads the parts of the main screen that the content host serves: the Discover sub-screen and
// one further template, by their content addresses. Each is built from its template, the Discover
// one placed behind the main screen's other content under `mainScreenParent` as "DiscoverScreen".
// A failed load is retried at once up to maxRetryAttempts times, then the retry button is shown;
// manual retries and a cache clear are offered for that button. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/content_service.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class TemplateComponents;
class RectTransform;

class RemoteScreenLoader : public Component {
 public:
  static constexpr const char* kDiscoverScreenName = "DiscoverScreen";

  // Authored.
  std::string templateAddress;
  std::string templateName;
  std::string discoverScreenAddress;
  SceneObject* mainScreenParent = nullptr;
  SceneObject* netRetryButton = nullptr;
  int maxRetryAttempts = 3;
  // The component kinds the templates may use; required.
  const TemplateComponents* components = nullptr;
  // By default the engine's services.
  ContentService* contentService = nullptr;

  // State.
  SceneObject* instantiatedTemplate = nullptr;
  int currentRetryAttemptsTemplate = 0;
  int currentRetryAttemptsDiscover = 0;
  bool isLoadingTemplateSuccess = false;
  bool isLoadingDiscoverScreenSuccess = false;
  bool isLoadingTemplate = false;
  bool isLoadingDiscoverScreen = false;

  void LoadDiscoverScreen();
  void LoadTemplate();
  void ManualRetryLoadingTemplate();
  void ManualRetryLoadingDiscoverScreen();
  void ClearAndReloadAllAssets();
  void ShowRetryButton();
  void HideRetryButton();

  // The reason of the last failed load (download, template or build), for the retry message.
  const std::string& LastError() const { return lastError_; }

 protected:
  // Both loads start here, discover first.
  void Awake() override;

 private:
  // Builds a loaded template; the reason it could not, else empty.
  using Completion = std::function<std::string(const ObjectTemplate&)>;
  ContentService* Content() const;
  void Load(const std::string& address, Completion completion, SceneObject* parent);
  void Retry(Completion completion, const std::string& address, SceneObject* parent);
  // Builds the template; the failure's reason, else empty.
  std::string Instantiate(const ObjectTemplate& objectTemplate, const std::string& name,
                          bool discover);
  Routine ClearRoutine();

  std::string lastError_;
  Ref<SceneObject> discoverInstance_;
  Ref<SceneObject> templateInstance_;
};

}  // namespace tintaro
