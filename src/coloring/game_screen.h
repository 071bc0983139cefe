// The screen "game", on which one picture is played: the zoomable picture and the palette, taps
// turned into colouring attempts with their sounds, the completion sequence with its award lines,
// the hint, transient notifications, and the completion panel's share and save buttons.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/game_event_manager.h"
#include "foundation/screen.h"
#include "platform/callback.h"
#include "platform/payload.h"
#include "platform/routine.h"

namespace tintaro {

class ColorList;
class FadeGroup;
class PictureArea;
class PixelTexture;
class SceneObject;
class Text;

class GameScreen : public Screen {
 public:
  using TextureContinuation = std::function<void(std::shared_ptr<PixelTexture>)>;

  static constexpr const char* kScreenId = "game";
  static constexpr float kCompletionFadeSeconds = 0.5f;
  static constexpr float kNotificationFadeSeconds = 0.35f;
  static constexpr double kNotificationSeconds = 3;

  GameScreen() { id = kScreenId; }

  // Authored references.
  PictureArea* pictureArea = nullptr;
  ColorList* colorList = nullptr;
  SceneObject* levelLoadingIndicator = nullptr;
  FadeGroup* gameplayUI = nullptr;
  FadeGroup* levelCompleteUI = nullptr;
  SceneObject* awardedHintTextContainer = nullptr;
  SceneObject* awardedCoinsTextContainer = nullptr;
  Text* awardedCoinsAmountText = nullptr;
  SceneObject* shareButtonsContainer = nullptr;
  FadeGroup* notificationContainer = nullptr;
  Text* notificationText = nullptr;
  // Shown when the level fails to load, with the reason and Retry and Back buttons.
  SceneObject* loadFailedUI = nullptr;
  Text* loadFailedReasonText = nullptr;
  // The longest reason shown; the log has all of it.
  static constexpr std::size_t kMaxReasonLength = 160;

  // Raised when the completion panel starts to show, with what the completion paid (the app flies
  // the awards to their balances from here).
  CallbackList<void(bool hintAwarded, bool coinsAwarded)> OnCompletionShown;

  // Taps answered as a wrong colour so far (for the driver's state dump and tests).
  int wrongTaps = 0;

  // Set-up, once, by the screen manager.
  void Initialize() override;

  // Buttons.
  void OnHintButtonClicked();
  void OnTwitterButtonClicked();
  void OnInstagramButtonClicked();
  void OnShareOtherButtonClicked();
  void OnSaveToDevice();
  // The failed-load message's buttons: load the level again, or leave the screen.
  void OnRetryLoadClicked();
  void OnLoadFailedBackClicked();
  bool LoadFailedShown() const;

  // Handlers.
  void OnLevelLoading(const std::string& eventId, const Payload& data);
  void OnLevelLoadFinished(const std::string& eventId, const Payload& data);
  void OnPixelClicked(int x, int y);
  void OnColorSelected(int colorIndex);
  void OnSaveToPhotosResponse(bool success);

  // Notifications.
  void ShowNotification(const std::string& message);
  void HideNotification();

 protected:
  void OnDestroy() override;
  // Once the screen has been left and is hidden, its picture and palette let go of the level.
  void LateUpdate() override;

 private:
  void PrepareWhileLoading();
  void ResetUI();
  void ShowLoadFailed();
  void LevelCompleted(bool hintAwarded, bool coinsAwarded);
  void AnswerWrongTap(int x, int y, int selected);
  void LoadShareTexture(TextureContinuation onTextureLoaded);
  void ShareToTwitter(std::shared_ptr<PixelTexture> texture);
  void ShareToInstagram(std::shared_ptr<PixelTexture> texture);
  void ShareToOther(std::shared_ptr<PixelTexture> texture);
  void SaveShareTextureToDevice(std::shared_ptr<PixelTexture> texture);
  Routine WaitThenHideNotification();

  // The event bus registrations, given back when the screen goes.
  GameEventSubscriptions eventSubscriptions_;
  // A level's picture is set up, and the screen has been seen with it.
  bool pictureSetUp_ = false;
  bool shownWithPicture_ = false;
  // Between "LevelLoading" and "LevelLoadFinished": the set-up work that can start once the
  // level file is parsed has (prepared_) or has not been started.
  bool loading_ = false, prepared_ = false;
};

}  // namespace tintaro
