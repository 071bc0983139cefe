// The game screen's zoomable picture: puts the active level's picture and its colour numbers into
// the content of a PictureScrollArea, turns taps into picture pixels, zooms onto a region on
// request and keeps the numbers' visibility in step with the zoom. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui.h"

namespace tintaro {

class ColorNumbersText;
class PictureCreator;
class PictureScrollArea;
struct LevelFileData;
struct Region;

class PictureArea : public UIBehaviour {
 public:
  // Settings.
  PictureScrollArea* pictureScrollArea = nullptr;
  float edgePadding = 0;  // canvas units between the content's edges and the picture at zoom 1
  float maxScale = 1;     // zoom allowed beyond the native-resolution zoom
  Color wrongTapColor{0.72f, 0.23f, 0.68f, 1};
  Color numberHaloColor{0, 0, 0, 0};  // an outline round the numbers when not clear
  float numberHaloWidth = 1.5f;       // picture pixels beyond the digits' ink
  std::shared_ptr<Material> regionMaterial;
  float borderSize = 1;  // 0 or less: no frame
  Color borderColor = Color::White();
  std::shared_ptr<Font> numberTextFont;
  Color numberTextColor = Color::White();
  float maxNumberSize = 100;
  float minNumberSize = 10;
  float digitSpacing = 0;
  float numberPadding = 0;
  float numberStartAppearing = 0;  // 0..1 of the zoom band, counted from the top
  float numberEndAppearing = 0;

  // Made by Initialize.
  RectTransform* pictureContainer = nullptr;
  PictureCreator* pictureCreator = nullptr;
  ColorNumbersText* colorNumbersText = nullptr;
  Camera* canvasCamera = nullptr;
  // Receives tapped picture pixels (x, y).
  std::function<void(int, int)> OnPixelClicked;

  void Initialize();
  // Shows the game manager's active level with `selectedColorIndex` highlighted.
  void Setup(int selectedColorIndex);
  void Clear();
  // While `file`'s level still loads: starts the set-up work that needs no screen (the colour
  // numbers' images, baked on another thread), so that Setup does not do it in one frame.
  void Prepare(const LevelFileData& file);
  // Takes what Prepare made into use once it is ready; call once a frame while loading.
  void TakePrepared();
  void SetSelectedRegion(int colorIndex);
  // Animates to the region's number point at maximum zoom.
  void ZoomInOnRegion(const Region& region);
  // After a fill: redraws numbers and picture.
  void NotifyRegionColored();
  // After a fill of one region of the shown level: only its quad and its number change, so the
  // cost does not grow with the level's size.
  void NotifyRegionColored(const Region& region);
  // Zooms out and locks input until the next Clear.
  void NotifyLevelCompleted();
  // The gentle answer to a tap on a region of another colour: its number swells once, in
  // `wrongTapColor`, over the picture. Changes no state.
  void PulseRegionNumber(const Region& region);
  // Fits the shown picture to the view again, whole, after the view changed size (a resized
  // window, a panel taking room). Nothing when no picture is shown.
  void Refit();

  // The zoom allowed for a picture shown at fit scale `m` (see Setup).
  static float MaxZoomFor(float fitScale, float maxScale);

 private:
  void CreatePictureObjects();
  RectTransform& CreateContainerObj(const char* name);
  void ResetPictureContainer();
  // Sizes the container for a picture of `file`'s size; the fit scale.
  float FitPicture(const LevelFileData& file);
  // The colour numbers' image texel for a picture at fit scale `m` (see Setup).
  float NumberTexelSize(float m) const;
  // The least number size shown at zoom `z` of `maxZoom` (the numbers' MinSizeToShow).
  float NumberThreshold(float z, float maxZoom) const;
  void OnPictureAreaClicked(Vec2 screenPosition);
  void OnPictureAreaZoomed(Vec2 scale);
  void UpdateColorNumbersText(bool onlyIfChanged = false);

  Text* wrongTapNumber_ = nullptr;
};

}  // namespace tintaro
