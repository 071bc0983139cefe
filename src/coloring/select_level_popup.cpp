#include "coloring/select_level_popup.h"

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/load_manager.h"
#include "coloring/picture_creator.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

// Showing and hiding.
void SelectLevelPopup::OnShowing(const Payload& inData) {
  Popup::OnShowing(inData);
  ReleaseLevel();  // a level still held from an earlier opening
  if (inData.size() < 2 || inData[0].type() != typeid(LevelData*) ||
      inData[1].type() != typeid(bool) || !std::any_cast<LevelData*>(inData[0])) {
    Log::Error("[SelectLevelPopup] Expected [LevelData*, bool] as the popup's input.");
    return;
  }
  levelData = std::any_cast<LevelData*>(inData[0]);
  const bool isLocked = std::any_cast<bool>(inData[1]);
  bool completed = false, started = false;
  if (!isLocked) {
    const LevelSaveData* save = levelData->LevelSaveData();
    completed = save && save->isCompleted;
    GameManager* gameManager = GameManager::Instance();
    started = !completed && gameManager && gameManager->IsLevelPlaying(levelData->Id());
  }
  SetActive(continueButton, started);
  SetActive(deleteButton, completed || started);
  SetActive(restartButton, completed || started);
  SetActive(unlockButton, isLocked);
  if (isLocked && unlockAmountText)
    unlockAmountText->SetText(std::to_string(levelData->coinsToUnlock));
  LoadPreview();
  AnalyticsLogger::Current().LogEvent(kSelectContentEvent, {{kContentIdParameter, levelData->Id()},
                                                            {kContentTypeParameter, "level"}});
}

void SelectLevelPopup::OnHiding(bool cancelled) {
  Popup::OnHiding(cancelled);
  ReleaseLevel();
}

void SelectLevelPopup::OnDestroy() {
  if (LoadManager::Exists()) ReleaseLevel();
  levelData = nullptr;
  Popup::OnDestroy();
}

// The preview.
void SelectLevelPopup::LoadPreview() {
  const std::string& id = levelData->Id();
  Log::Info("尝试加载缩略图关卡: " + id);
  LoadManager* loadManager = LoadManager::Instance();
  if (!loadManager) return;
  Ref<SelectLevelPopup> self(this);
  const bool loading =
      loadManager->LoadLevel(*levelData, [self](const std::string& levelId, bool success) {
        if (SelectLevelPopup* popup = self.Get()) popup->OnLoadManagerFinished(levelId, success);
      });
  if (loading) {
    Log::Info("缩略图关卡 " + id + " 正在加载");
    SetActive(loadingIndicator, true);
  } else {
    Log::Info("缩略图关卡 " + id + " 已加载，直接设置图片");
    SetPictureImage();
    SetActive(loadingIndicator, false);
  }
}

void SelectLevelPopup::OnLoadManagerFinished(const std::string& levelId, bool success) {
  if (!success || !levelData || levelId != levelData->Id()) return;
  SetActive(loadingIndicator, false);
  SetPictureImage();
}

void SelectLevelPopup::SetPictureImage() {
  const LevelFileData* data = levelData ? levelData->LevelFileData() : nullptr;
  if (!data || !pictureContainer || !pictureCreator || data->imageWidth <= 0 ||
      data->imageHeight <= 0)
    return;
  const float w = static_cast<float>(data->imageWidth);
  const float h = static_cast<float>(data->imageHeight);
  const Vec2 frame{containerSize * (h > w ? w / h : 1), containerSize * (w > h ? h / w : 1)};
  pictureContainer->SetSizeDelta(frame);
  PictureCreator::Fit(pictureCreator->RectT(), frame, data->imageWidth, data->imageHeight);
  pictureCreator->Setup(levelData->Id(), nullptr, 2);
}

void SelectLevelPopup::ReleaseLevel() {
  if (!levelData) return;
  if (LoadManager* loadManager = LoadManager::Instance())
    loadManager->ReleaseLevel(levelData->Id());
  levelData = nullptr;
}

void SelectLevelPopup::SetActive(SceneObject* object, bool active) {
  if (object) object->SetActive(active);
}

// Building in code.
namespace {

RectTransform& AddRect(SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                       Vec2 size) {
  RectTransform& rect =
      parent.GetEngine().CreateObject(name, &parent).AddComponent<RectTransform>();
  rect.SetAnchors(anchor, anchor);
  rect.SetPivot({0.5f, 0.5f});
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return rect;
}

Text& AddLabel(SceneObject& parent, const std::string& text, int fontSize, Color color) {
  SceneObject& object = parent.GetEngine().CreateObject("label", &parent);
  object.AddComponent<RectTransform>().StretchToParent();
  Text& label = object.AddComponent<Text>();
  label.SetText(text);
  label.SetFontSize(fontSize);
  label.SetAlignment(TextAnchor::MiddleCenter);
  label.SetColor(color);
  label.raycastTarget = false;
  return label;
}

}  // namespace

SelectLevelPopup& BuildSelectLevelPopup(SceneObject& parent,
                                        const SelectLevelPopupSettings& settings) {
  Engine& engine = parent.GetEngine();
  Engine::BuildScope build(engine);
  SceneObject& root = engine.CreateObject("SelectLevelPopup", &parent);
  root.AddComponent<RectTransform>().StretchToParent();
  root.AddComponent<Image>().SetColor(settings.dimColor);
  Button& backdrop = root.AddComponent<Button>();
  SelectLevelPopup& popup = root.AddComponent<SelectLevelPopup>();
  popup.animType = Popup::AnimType::Zoom;
  popup.canAndroidBackClosePopup = true;
  popup.containerSize = settings.containerSize;

  RectTransform& panel =
      AddRect(root, "panel", {0.5f, 0.5f}, {0, 0}, {settings.panelWidth, settings.panelHeight});
  panel.Object().AddComponent<Image>().SetColor(settings.panelColor);
  panel.Object().AddComponent<Button>();  // taps on the panel do not reach the backdrop
  popup.animContainer = &panel;

  const float top = settings.panelHeight / 2 - 40 - settings.containerSize / 2;
  RectTransform& container = AddRect(panel.Object(), "picture_container", {0.5f, 0.5f}, {0, top},
                                     {settings.containerSize, settings.containerSize});
  RectTransform& picture = AddRect(container.Object(), "picture", {0.5f, 0.5f}, {0, 0}, {0, 0});
  popup.pictureContainer = &container;
  popup.pictureCreator = &picture.Object().AddComponent<PictureCreator>();
  RectTransform& loading = AddRect(container.Object(), "loading", {0.5f, 0.5f}, {0, 0},
                                   {settings.containerSize, settings.containerSize});
  loading.Object().AddComponent<Image>().SetColor({0.85f, 0.85f, 0.85f, 1});
  loading.Object().GetComponent<Image>()->raycastTarget = false;
  popup.loadingIndicator = &loading.Object();

  Ref<SelectLevelPopup> self(&popup);
  float y = top - settings.containerSize / 2 - 40 - settings.buttonHeight / 2;
  auto addButton = [&](const char* name, const char* action, const std::string& text) {
    RectTransform& rect = AddRect(panel.Object(), name, {0.5f, 0.5f}, {0, y},
                                  {settings.panelWidth - 120, settings.buttonHeight});
    rect.Object().AddComponent<Image>().SetColor(settings.buttonColor);
    Button& button = rect.Object().AddComponent<Button>();
    std::string act = action;
    button.onClick += [self, act] {
      if (SelectLevelPopup* p = self.Get()) p->HideWithAction(act);
    };
    Text& label = AddLabel(rect.Object(), text, settings.fontSize, Color::White());
    y -= settings.buttonHeight + 24;
    return std::pair<SceneObject*, Text*>{&rect.Object(), &label};
  };
  // Only the choices that fit a picture are shown, so they share the rows below the preview:
  // continue or unlock first, then restart and delete.
  const float firstRow = y;
  popup.continueButton = addButton("continue", "continue", "Continue").first;
  y = firstRow;
  // The unlock button reads "Unlock" on its left half and the price on its right half.
  auto unlock = addButton("unlock", "unlock", "Unlock");
  popup.unlockButton = unlock.first;
  unlock.second->RectT().SetAnchors({0, 0}, {0.5f, 1});
  Text& amount = AddLabel(*unlock.first, "", settings.fontSize, Color::White());
  amount.Object().SetName("amount");
  amount.RectT().SetAnchors({0.5f, 0}, {1, 1});
  popup.unlockAmountText = &amount;
  popup.restartButton = addButton("restart", "restart", "Restart").first;
  popup.deleteButton = addButton("delete", "delete", "Delete").first;
  backdrop.onClick += [self] {
    if (SelectLevelPopup* p = self.Get()) p->Hide(true);
  };
  return popup;
}

}  // namespace tintaro
