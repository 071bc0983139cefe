#include "coloring/game_screen.h"

#include "coloring/color_list.h"
#include "coloring/color_list_item.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"
#include "coloring/load_manager.h"
#include "coloring/native_plugin.h"
#include "coloring/picture_area.h"
#include "coloring/screenshot_manager.h"
#include "coloring/share_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_manager.h"
#include "foundation/sound_manager.h"
#include "foundation/ui_animation.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

LevelData* ActiveLevel() {
  GameManager* game = GameManager::Instance();
  return game ? game->ActiveLevelData() : nullptr;
}

void PlaySound(const char* soundId) {
  if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(soundId);
}

// Alpha, interactability and pointer blocking of a fade group in one go. A completion fade still
// running would otherwise carry on over the reset (a level started again right after finishing).
void SetGroup(FadeGroup* group, float alpha, bool active) {
  if (!group) return;
  if (UIAnimation* fade = UIAnimation::GetAnimation(group->Object(), UIAnimation::Type::Alpha))
    fade->Stop();
  group->SetAlpha(alpha);
  group->SetInteractable(active);
  group->SetBlocksRaycasts(active);
}

void SetGroupInput(FadeGroup* group, bool active) {
  if (!group) return;
  group->SetInteractable(active);
  group->SetBlocksRaycasts(active);
}

void FadeTo(FadeGroup* group, float alpha, float seconds, const UIAnimation::Style* style) {
  if (!group) return;
  UIAnimation& animation = UIAnimation::Alpha(*group, alpha, seconds);
  if (style) animation.style = *style;
  animation.Play();
}

}  // namespace

// Set-up.

void GameScreen::Initialize() {
  Screen::Initialize();
  if (GameEventManager* events = GameEventManager::Instance()) {
    eventSubscriptions_.Add(
        *events, GameEventManager::LevelLoadingEvent,
        [this](const std::string& eventId, const Payload& data) { OnLevelLoading(eventId, data); });
    eventSubscriptions_.Add(*events, GameEventManager::LevelLoadFinishedEvent,
                            [this](const std::string& eventId, const Payload& data) {
                              OnLevelLoadFinished(eventId, data);
                            });
  }
  if (pictureArea) pictureArea->Initialize();
  if (colorList) colorList->Initialize();
  if (pictureArea) pictureArea->OnPixelClicked = [this](int x, int y) { OnPixelClicked(x, y); };
  if (colorList) colorList->OnColorSelected = [this](int index) { OnColorSelected(index); };
  // Their visibility is governed by their fade groups from now on.
  if (gameplayUI) gameplayUI->Object().SetActive(true);
  if (levelCompleteUI) levelCompleteUI->Object().SetActive(true);
  if (shareButtonsContainer)
    shareButtonsContainer->SetActive(NativePlugin::Exists(GetEngine().Services()));
}

void GameScreen::OnDestroy() {
  // The bus may outlive the screen (another scene's screen takes over).
  eventSubscriptions_.Clear();
  Screen::OnDestroy();
}

void GameScreen::ResetUI() {
  SetGroup(gameplayUI, 1, true);
  SetGroup(levelCompleteUI, 0, false);
}

// Level events.

void GameScreen::OnLevelLoading(const std::string&, const Payload&) {
  if (levelLoadingIndicator) levelLoadingIndicator->SetActive(true);
  if (loadFailedUI) loadFailedUI->SetActive(false);
  if (pictureArea) pictureArea->Clear();
  if (colorList) colorList->Clear();
  pictureSetUp_ = shownWithPicture_ = false;
  loading_ = true;
  prepared_ = false;
  ResetUI();
}

void GameScreen::OnLevelLoadFinished(const std::string&, const Payload& data) {
  loading_ = false;
  if (levelLoadingIndicator) levelLoadingIndicator->SetActive(false);
  const bool* success = PayloadGet<bool>(data, 0);
  if (!success || !*success) {
    ShowLoadFailed();
    return;
  }
  if (loadFailedUI) loadFailedUI->SetActive(false);
  if (pictureArea) pictureArea->Setup(0);
  if (colorList) colorList->Setup(0);
  pictureSetUp_ = true;
  shownWithPicture_ = false;
  ResetUI();
}

void GameScreen::LateUpdate() {
  if (loading_) PrepareWhileLoading();
  // The picture stays while the screen's hide transition shows it leaving; once the screen is
  // hidden nobody sees it, and holding it would keep the released level's atlases and meshes
  // alive. The next level start sets it up again, as it did anyway.
  if (!pictureSetUp_) return;
  if (IsVisible()) {
    shownWithPicture_ = true;
    return;
  }
  if (!shownWithPicture_) return;
  pictureSetUp_ = shownWithPicture_ = false;
  if (pictureArea) pictureArea->Clear();
  if (colorList) colorList->Clear();
}

// The picture's set-up work that needs only the level file starts in the frame after its parse
// ends and goes on while the atlases arrive, so that the frame the level shows in does not do it.
void GameScreen::PrepareWhileLoading() {
  if (!pictureArea) return;
  if (prepared_) {
    pictureArea->TakePrepared();
    return;
  }
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  LoadManager* loadManager = LoadManager::Instance();
  if (!level || !loadManager) return;
  if (std::shared_ptr<const LevelFileData> file = loadManager->ParsedLevelFileData(level->Id())) {
    pictureArea->Prepare(*file);
    prepared_ = true;
  }
}

// A failed load: the message with the reason, Retry and Back; the playing UI stays out of reach
// since there is no picture to play.
void GameScreen::ShowLoadFailed() {
  SetGroup(gameplayUI, 0, false);
  SetGroup(levelCompleteUI, 0, false);
  if (!loadFailedUI) return;
  std::string reason;
  if (LevelData* level = ActiveLevel(); level && LoadManager::Exists())
    reason = LoadManager::Instance()->GetLoadError(level->Id());
  if (reason.size() > kMaxReasonLength) reason = reason.substr(0, kMaxReasonLength - 3) + "...";
  if (loadFailedReasonText) loadFailedReasonText->SetText(reason);
  loadFailedUI->SetActive(true);
}

bool GameScreen::LoadFailedShown() const {
  return loadFailedUI && loadFailedUI->ActiveInHierarchy();
}

void GameScreen::OnRetryLoadClicked() {
  GameManager* game = GameManager::Instance();
  if (!game || !game->ActiveLevelData()) return;
  if (loadFailedUI) loadFailedUI->SetActive(false);
  game->StartLevel(game->ActiveLevelData());
}

void GameScreen::OnLoadFailedBackClicked() {
  if (loadFailedUI) loadFailedUI->SetActive(false);
  if (ScreenManager* screens = ScreenManager::Instance()) screens->Back();
}

// Playing.

void GameScreen::OnColorSelected(int colorIndex) {
  if (pictureArea) pictureArea->SetSelectedRegion(colorIndex);
}

void GameScreen::OnPixelClicked(int x, int y) {
  GameManager* game = GameManager::Instance();
  if (!game || !game->ActiveLevelData() || !colorList) return;
  bool completed = false, hintAwarded = false, coinsAwarded = false;
  const int selected = colorList->SelectedColorIndex;
  if (!game->TryColorRegion(x, y, selected, completed, hintAwarded, coinsAwarded)) {
    AnswerWrongTap(x, y, selected);
    return;
  }
  colorList->CheckCompleted(selected);
  if (pictureArea) {
    const LevelFileData* data = game->ActiveLevelData()->LevelFileData();
    const Region* region = data ? game->GetRegionAt(*data, x, y) : nullptr;
    if (region)
      pictureArea->NotifyRegionColored(*region);
    else
      pictureArea->NotifyRegionColored();
  }
  if (completed) {
    LevelCompleted(hintAwarded, coinsAwarded);
    PlaySound("level-completed");
  } else {
    PlaySound("region-colored");
  }
}

// A tap on an unfilled region of another colour than the selected one fills nothing; it points
// at the answer instead: the region's number swells and the palette entry of its colour pulses.
// Taps on filled regions, lines and never-coloured regions stay silent.
void GameScreen::AnswerWrongTap(int x, int y, int selected) {
  GameManager* game = GameManager::Instance();
  LevelData* level = game ? game->ActiveLevelData() : nullptr;
  const LevelFileData* data = level ? level->LevelFileData() : nullptr;
  if (!data) return;
  const Region* region = game->GetRegionAt(*data, x, y);
  if (!region || region->colorIndex < 0 || region->colorIndex == selected) return;
  const LevelSaveData* save = level->LevelSaveData();
  if (save && save->coloredRegions.Contains(region->id)) return;
  ++wrongTaps;
  if (pictureArea) pictureArea->PulseRegionNumber(*region);
  if (colorList && region->colorIndex < static_cast<int>(colorList->colorListItems.size()))
    if (ColorListItem* item =
            colorList->colorListItems[static_cast<std::size_t>(region->colorIndex)])
      item->Flash();
}

void GameScreen::LevelCompleted(bool hintAwarded, bool coinsAwarded) {
  LevelData* level = ActiveLevel();
  if (!level) return;
  if (pictureArea) pictureArea->NotifyLevelCompleted();
  if (awardedHintTextContainer) awardedHintTextContainer->SetActive(hintAwarded);
  if (awardedCoinsTextContainer) awardedCoinsTextContainer->SetActive(coinsAwarded);
  if (coinsAwarded && awardedCoinsAmountText)
    awardedCoinsAmountText->SetText(std::to_string(level->coinsToAward));
  const UIAnimation::Style easeOut = UIAnimation::Style::EaseOut;
  FadeTo(gameplayUI, 0, kCompletionFadeSeconds, &easeOut);
  FadeTo(levelCompleteUI, 1, kCompletionFadeSeconds, &easeOut);
  SetGroupInput(gameplayUI, false);
  SetGroupInput(levelCompleteUI, true);
  OnCompletionShown(hintAwarded, coinsAwarded);
}

void GameScreen::OnHintButtonClicked() {
  LevelData* level = ActiveLevel();
  if (!level || !colorList) return;
  const int region = level->GetSmallestUncoloredRegion(colorList->SelectedColorIndex);
  // The colour is finished: nothing to show, nothing spent.
  if (region < 0) return;
  const LevelFileData* file = level->LevelFileData();
  if (!file || region >= static_cast<int>(file->regions.size())) return;
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies || !currencies->TrySpend("hints", 1)) return;
  if (GameManager* game = GameManager::Instance()) game->HintUsed(level->Id());
  if (pictureArea) pictureArea->ZoomInOnRegion(file->regions[static_cast<std::size_t>(region)]);
  PlaySound("hint-used");
}

// Notifications.

void GameScreen::ShowNotification(const std::string& message) {
  if (notificationText) notificationText->SetText(message);
  // The fade keeps the animation's current style.
  FadeTo(notificationContainer, 1, kNotificationFadeSeconds, nullptr);
  // Every message starts its own wait, so an earlier wait may hide a later message early.
  StartRoutine(WaitThenHideNotification());
}

Routine GameScreen::WaitThenHideNotification() {
  co_await WaitForSeconds(kNotificationSeconds);
  HideNotification();
}

void GameScreen::HideNotification() {
  FadeTo(notificationContainer, 0, kNotificationFadeSeconds, nullptr);
}

// Sharing and saving.

void GameScreen::OnTwitterButtonClicked() {
  LoadShareTexture([this](std::shared_ptr<PixelTexture> t) { ShareToTwitter(std::move(t)); });
}

void GameScreen::OnInstagramButtonClicked() {
  LoadShareTexture([this](std::shared_ptr<PixelTexture> t) { ShareToInstagram(std::move(t)); });
}

void GameScreen::OnShareOtherButtonClicked() {
  LoadShareTexture([this](std::shared_ptr<PixelTexture> t) { ShareToOther(std::move(t)); });
}

void GameScreen::OnSaveToDevice() {
  LoadShareTexture(
      [this](std::shared_ptr<PixelTexture> t) { SaveShareTextureToDevice(std::move(t)); });
}

void GameScreen::LoadShareTexture(TextureContinuation onTextureLoaded) {
  Log::Info("LoadShareTexture is called");
  ScreenshotManager* screenshots = ScreenshotManager::Instance();
  if (!screenshots) {
    Log::Error("ScreenshotManager.Instance is NULL!");
    return;
  }
  GameManager* game = GameManager::Instance();
  if (!game) {
    Log::Error("GameManager.Instance is NULL!");
    return;
  }
  if (!game->ActiveLevelData()) {
    Log::Error("GameManager.Instance.ActiveLevelData is NULL!");
    return;
  }
  // The continuation may run after this screen is gone (the capture ends a frame later).
  Ref<GameScreen> self(this);
  screenshots->GetShareableTexture(
      game->ActiveLevelData(),
      [self, onTextureLoaded = std::move(onTextureLoaded)](std::shared_ptr<PixelTexture> texture) {
        if (self) onTextureLoaded(std::move(texture));
      });
}

// Each continuation drops the texture once the share manager has written it to the share file.
// A share file that cannot be written stops the share; the error is logged and the player sees
// no message about an app.

void GameScreen::ShareToTwitter(std::shared_ptr<PixelTexture> texture) {
  ShareManager* share = ShareManager::Instance();
  if (!share || !texture) return;
  try {
    if (!share->ShareToTwitter(*texture)) ShowNotification("Twitter is not installed");
  } catch (const ShareFileError& e) {
    Log::Error(std::string("[GameScreen] Sharing failed: ") + e.what());
  }
  texture.reset();
}

void GameScreen::ShareToInstagram(std::shared_ptr<PixelTexture> texture) {
  ShareManager* share = ShareManager::Instance();
  if (!share || !texture) return;
  try {
    if (!share->ShareToInstagram(*texture)) ShowNotification("Instagram is not installed");
  } catch (const ShareFileError& e) {
    Log::Error(std::string("[GameScreen] Sharing failed: ") + e.what());
  }
  texture.reset();
}

void GameScreen::ShareToOther(std::shared_ptr<PixelTexture> texture) {
  ShareManager* share = ShareManager::Instance();
  if (!share || !texture) return;
  try {
    share->ShareToOther(*texture);
  } catch (const ShareFileError& e) {
    Log::Error(std::string("[GameScreen] Sharing failed: ") + e.what());
  }
  texture.reset();
  // A share that reached nothing says so (on a desktop without an opener, say).
  const std::string problem = NativePlugin::LastProblem(GetEngine().Services());
  if (!problem.empty())
    if (PopupManager* popups = PopupManager::Instance())
      popups->Show("permissions",
                   Payload{std::string("Storage"), problem, std::string("Picture not shared")});
}

void GameScreen::SaveShareTextureToDevice(std::shared_ptr<PixelTexture> texture) {
  ShareManager* share = ShareManager::Instance();
  if (!share || !texture) return;
  Ref<GameScreen> self(this);
  share->SaveImageToPhotos(*texture, [self](bool success) {
    if (self) self->OnSaveToPhotosResponse(success);
  });
  texture.reset();
}

void GameScreen::OnSaveToPhotosResponse(bool success) {
  Log::Info(std::string("OnSaveToPhotosResponse called, success: ") + (success ? "True" : "False"));
  if (success) {
    ShowNotification("Picture saved to device!");
    return;
  }
  PopupManager* popups = PopupManager::Instance();
  Log::Info(std::string("PopupManager.Instance is: ") + (popups ? "OK" : "NULL"));
  if (!popups) return;
  // The platform's own words when it has them (a desktop names the folder and why), else the
  // phone's permission notice.
  const std::string problem = NativePlugin::LastProblem(GetEngine().Services());
  if (problem.empty())
    popups->Show("permissions", Payload{std::string("Storage")});
  else
    popups->Show("permissions",
                 Payload{std::string("Storage"), problem, std::string("Picture not saved")});
}

}  // namespace tintaro
