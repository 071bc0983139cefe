#include "coloring/picture_area.h"

#include <algorithm>

#include "coloring/color_numbers_text.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/picture_creator.h"
#include "coloring/picture_scroll_area.h"
#include "coloring/pulse.h"
#include "platform/ui.h"

namespace tintaro {

namespace {
constexpr int kNumberFontSize = 300;
}  // namespace

// Set-up.
void PictureArea::Initialize() {
  Canvas* canvas = Object().GetComponentInParent<Canvas>();
  canvasCamera = canvas && canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay
                     ? canvas->worldCamera
                     : nullptr;
  CreatePictureObjects();
  // The view's own ground covers it and everything of the picture lies inside it: at rest it is
  // drawn from a picture of itself instead of every region's quad.
  CachedView& cached = Object().GetOrAddComponent<CachedView>();
  if (pictureScrollArea) cached.content = pictureScrollArea->Content();
  if (pictureScrollArea) {
    pictureScrollArea->OnClick += [this](Vec2 position) { OnPictureAreaClicked(position); };
    pictureScrollArea->OnZoom += [this](Vec2 scale) { OnPictureAreaZoomed(scale); };
  }
}

void PictureArea::CreatePictureObjects() {
  if (!pictureScrollArea || !pictureScrollArea->Content()) return;
  SceneObject& containerObj =
      pictureScrollArea->Content()->Object().CreateChild("picture_container");
  pictureContainer = &containerObj.GetOrAddComponent<RectTransform>();
  if (borderSize > 0) {
    auto& frame = containerObj.AddComponent<Image>();
    frame.SetColor(Color::White());
    auto& outline = containerObj.AddComponent<Outline>();
    outline.effectDistance = {borderSize, borderSize};
    outline.effectColor = borderColor;
  }
  pictureCreator = &CreateContainerObj("picture_creator").Object().AddComponent<PictureCreator>();
  RectTransform& numbersRect = CreateContainerObj("color_numbers_text");
  // Pivot (0, 0): the numbers' local coordinates are picture pixels, origin bottom-left.
  numbersRect.SetPivot({0, 0});
  colorNumbersText = &numbersRect.Object().AddComponent<ColorNumbersText>();
  ColorNumbersText& numbers = *colorNumbersText;
  numbers.SetText("0123456789");
  if (numberTextFont) numbers.SetFont(numberTextFont);
  numbers.SetFontSize(kNumberFontSize);
  numbers.SetColor(numberTextColor);
  // Numbers lie on unfilled regions and on the highlight's dark stripes alike: a halo of the
  // other brightness keeps them readable on both. It is baked with each number, so a number costs
  // one quad.
  numbers.HaloColor = numberHaloColor;
  numbers.HaloWidth = numberHaloWidth;
  numbers.SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
  numbers.SetVerticalOverflow(Text::VerticalOverflow::Overflow);
  // The numbers only draw; taps reach the scroll area through the picture.
  numbers.raycastTarget = false;
  numbers.LetterSpacing = digitSpacing;
  numbers.MaxNumberSize = maxNumberSize;
  numbers.MinNumberSize = minNumberSize;
  numbers.Padding = numberPadding;
}

RectTransform& PictureArea::CreateContainerObj(const char* name) {
  SceneObject& obj = pictureContainer->Object().CreateChild(name);
  auto& rect = obj.GetOrAddComponent<RectTransform>();
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetAnchoredPosition({0, 0});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
  return rect;
}

void PictureArea::Clear() {
  if (pictureCreator) pictureCreator->Clear();
  if (colorNumbersText) colorNumbersText->SetEnabled(false);
  if (pictureScrollArea) {
    pictureScrollArea->DisableTouch = false;
    pictureScrollArea->ResetObj();
  }
  if (pictureContainer) pictureContainer->Object().SetActive(false);
}

float PictureArea::MaxZoomFor(float fitScale, float maxScaleSetting) {
  // 1/m is the zoom that shows one picture pixel per canvas unit; a picture that already fits
  // unshrunk (m = 1) is at native resolution at zoom 1, so the same 1/m holds there too. (Taking
  // maxScale - m for it would put the upper bound below the lower one and let a pinch or a hint
  // collapse the picture.)
  return maxScaleSetting + (fitScale > 0 ? 1 / fitScale : 1);
}

void PictureArea::Setup(int selectedColorIndex) {
  Clear();
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  if (!level || !pictureContainer || !pictureScrollArea) return;
  const LevelFileData* file = level->LevelFileData();
  if (!file) return;

  const float m = FitPicture(*file);
  pictureScrollArea->SetEnabled(true);
  pictureScrollArea->SetCurrentZoom(1);
  pictureScrollArea->maxZoom = MaxZoomFor(m, maxScale);

  colorNumbersText->LevelData = level;
  colorNumbersText->ImageTexelSize = NumberTexelSize(m);
  UpdateColorNumbersText();
  colorNumbersText->SetEnabled(true);

  // Id() reads the descriptor on first use.
  pictureCreator->Setup(level->Id(), regionMaterial, 0);
  pictureCreator->SetSelectedColor(selectedColorIndex);
  pictureContainer->Object().SetActive(true);
}

float PictureArea::FitPicture(const LevelFileData& file) {
  ResetPictureContainer();
  return PictureCreator::Fit(*pictureContainer, pictureContainer->GetRect().Size(), file.imageWidth,
                             file.imageHeight);
}

float PictureArea::NumberTexelSize(float m) const {
  // The numbers' images are baked at about half a screen pixel of the highest zoom: sharp there,
  // and no finer than that where the picture is shown small.
  const Canvas* canvas = colorNumbersText ? colorNumbersText->GetCanvas() : nullptr;
  const float pixelsPerPicturePixel =
      (canvas ? canvas->ScaleFactor() : 1) * m * MaxZoomFor(m, maxScale);
  return pixelsPerPicturePixel > 0 ? 0.5f / pixelsPerPicturePixel : 0;
}

void PictureArea::Prepare(const LevelFileData& file) {
  if (!pictureContainer || !pictureScrollArea || !colorNumbersText) return;
  // Setup sizes the container the same way again; it is hidden meanwhile. Its numbers are those
  // shown at zoom 1; zooming in bakes the smaller ones as they appear.
  const float m = FitPicture(file);
  colorNumbersText->PrepareImages(file, NumberTexelSize(m),
                                  NumberThreshold(1, MaxZoomFor(m, maxScale)));
}

void PictureArea::TakePrepared() {
  if (colorNumbersText) colorNumbersText->TakeBakedImages();
}

void PictureArea::PulseRegionNumber(const Region& region) {
  if (!colorNumbersText || region.colorIndex < 0) return;
  if (!wrongTapNumber_) {
    SceneObject& object = colorNumbersText->Object().CreateChild("wrong_tap_number");
    RectTransform& rect = object.GetOrAddComponent<RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0.5f, 0.5f});
    wrongTapNumber_ = &object.AddComponent<Text>();
    if (numberTextFont) wrongTapNumber_->SetFont(numberTextFont);
    wrongTapNumber_->SetAlignment(TextAnchor::MiddleCenter);
    wrongTapNumber_->SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
    wrongTapNumber_->SetVerticalOverflow(Text::VerticalOverflow::Overflow);
    wrongTapNumber_->raycastTarget = false;
    Pulse& pulse = object.AddComponent<Pulse>();
    pulse.peak = 1.6f;
    pulse.hideAtEnd = true;
  }
  // The size the number is drawn at, but big enough to see at the current zoom.
  const float zoom = pictureScrollArea ? pictureScrollArea->CurrentZoom() : 1;
  const float scale = pictureContainer ? pictureContainer->LocalScale().x * zoom : 1;
  const float drawn =
      std::clamp(static_cast<float>(region.numberSize), minNumberSize, maxNumberSize);
  const float size = std::max(drawn, scale > 0 ? 40 / scale : 40.f);
  RectTransform& rect = wrongTapNumber_->RectT();
  rect.SetAnchoredPosition(
      {static_cast<float>(region.numberX), static_cast<float>(region.numberY)});
  rect.SetSizeDelta({size * 2, size * 1.5f});
  wrongTapNumber_->SetText(std::to_string(region.colorIndex + 1));
  wrongTapNumber_->SetFontSize(std::max(1, static_cast<int>(size)));
  wrongTapNumber_->SetColor(wrongTapColor);
  wrongTapNumber_->Object().GetComponent<Pulse>()->Restart();
}

void PictureArea::Refit() {
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  const LevelFileData* file = level ? level->LevelFileData() : nullptr;
  if (!file || !pictureContainer || !pictureScrollArea || !pictureContainer->Object().ActiveSelf())
    return;
  const float m = FitPicture(*file);
  pictureScrollArea->Content()->SetAnchoredPosition({0, 0});
  pictureScrollArea->SetCurrentZoom(1);
  pictureScrollArea->maxZoom = MaxZoomFor(m, maxScale);
  UpdateColorNumbersText();
}

void PictureArea::ResetPictureContainer() {
  pictureContainer->SetAnchoredPosition({0, 0});
  pictureContainer->SetLocalScale(Vec3{1, 1, 1});
  Vec2 content = pictureScrollArea->Content()->GetRect().Size();
  pictureContainer->SetSizeDelta({content.x - 2 * edgePadding, content.y - 2 * edgePadding});
}

// Changes.
void PictureArea::SetSelectedRegion(int colorIndex) {
  if (pictureCreator) pictureCreator->SetSelectedColor(colorIndex);
}

void PictureArea::ZoomInOnRegion(const Region& region) {
  if (!pictureContainer || !pictureScrollArea) return;
  const Vec2 size = pictureContainer->GetRect().Size();
  const float s = pictureContainer->LocalScale().x;
  const float z = pictureScrollArea->maxZoom;
  pictureScrollArea->ZoomTo(-(static_cast<float>(region.numberX) - size.x / 2) * s * z,
                            -(static_cast<float>(region.numberY) - size.y / 2) * s * z, z);
}

void PictureArea::NotifyRegionColored() {
  if (colorNumbersText) colorNumbersText->SetVerticesDirty();
  if (pictureCreator) pictureCreator->RegionColored();
}

void PictureArea::NotifyRegionColored(const Region& region) {
  GameManager* gameManager = GameManager::Instance();
  LevelData* level = gameManager ? gameManager->ActiveLevelData() : nullptr;
  const LevelFileData* file = level ? level->LevelFileData() : nullptr;
  // The region's position in the shown level; anything else redraws everything.
  if (!file || file->regions.empty() || &region < file->regions.data() ||
      &region >= file->regions.data() + file->regions.size()) {
    NotifyRegionColored();
    return;
  }
  const int position = static_cast<int>(&region - file->regions.data());
  if (colorNumbersText) colorNumbersText->HideRegionNumber(*file, position);
  if (pictureCreator) pictureCreator->RegionColored(*file, position);
}

void PictureArea::NotifyLevelCompleted() {
  if (!pictureScrollArea) return;
  pictureScrollArea->ZoomTo(0, 0, pictureScrollArea->minZoom);
  pictureScrollArea->DisableTouch = true;
}

// Input.
void PictureArea::OnPictureAreaClicked(Vec2 screenPosition) {
  if (!pictureContainer) return;
  // Our cameras carry no projection, so the canvas camera does not enter the conversion.
  const Vec2 local = pictureContainer->ScreenToLocal(screenPosition);
  const Rect rect = pictureContainer->GetRect();
  const float px = local.x - rect.x;
  const float py = local.y - rect.y;
  if (px >= 0 && px < rect.width && py >= 0 && py < rect.height && OnPixelClicked)
    OnPixelClicked(static_cast<int>(px), static_cast<int>(py));
}

void PictureArea::OnPictureAreaZoomed(Vec2) {
  // A zoom step that leaves the threshold where it was (beyond the band in which numbers appear,
  // at the highest zoom) shows the same numbers: no rebuild of the overlay.
  UpdateColorNumbersText(/*onlyIfChanged=*/true);
}

void PictureArea::UpdateColorNumbersText(bool onlyIfChanged) {
  if (!pictureScrollArea || !colorNumbersText) return;
  const float threshold =
      NumberThreshold(pictureScrollArea->CurrentZoom(), pictureScrollArea->maxZoom);
  if (onlyIfChanged && threshold == colorNumbersText->MinSizeToShow) return;
  colorNumbersText->MinSizeToShow = threshold;
  colorNumbersText->SetVerticesDirty();
}

float PictureArea::NumberThreshold(float z, float maxZoom) const {
  const float minZoom = pictureScrollArea->minZoom;
  const float range = maxZoom - minZoom;
  const float a = range * (1 - numberStartAppearing);
  const float numerator = (z - minZoom) - a;
  const float denominator = range - a - range * numberEndAppearing;
  // An empty band (start = end, the defaults) is a step: every number shows once the zoom reaches
  // it, instead of dividing by zero.
  float t = denominator != 0 ? numerator / denominator : (numerator >= 0 ? 1.0f : 0.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  return maxNumberSize + t * (minNumberSize - maxNumberSize);
}

}  // namespace tintaro
