// Draws one level's picture inside its UI rectangle: a black line image behind one PictureImage
// per region atlas, so the gaps between region shapes are the outlines. Used by the zoomable
// picture of the game screen, the level thumbnails and the share capture. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "coloring/picture_image.h"
#include "platform/ui.h"

namespace tintaro {

struct LevelFileData;

class PictureCreator : public UIBehaviour {
 public:
  bool isInitialized = false;
  Image* lineImage = nullptr;
  // One per atlas of the largest level shown so far; reused, never shrunk.
  std::vector<PictureImage*> pictureImages;
  int padding = 0;  // taken from the first Setup only

  // Builds the picture of a loaded level. A null material means the default image material,
  // which draws no highlight.
  void Setup(const std::string& levelId, std::shared_ptr<Material> selectedRegionMaterial,
             int paddingUnits);
  void SetSelectedColor(int colorIndex);
  void RegionColored();
  // One region of the shown level `file` changed fill: only its quad is updated, in its atlas's
  // image.
  void RegionColored(const LevelFileData& file, int position);
  void RefreshImages();
  // Afterwards nothing of the level is held: not its regions, nor its atlases.
  void Clear();

  // The fitting rule: a picture is shrunk to fit the frame but never enlarged.
  static float FitScale(Vec2 frameSize, int imageWidth, int imageHeight);
  // Sizes `rect` to imageWidth x imageHeight canvas units scaled by FitScale; returns the scale.
  static float Fit(RectTransform& rect, Vec2 frameSize, int imageWidth, int imageHeight);

 private:
  void Initialize();
  // `keepAtlases`: the images keep their atlas sprites, so that a Setup of the same level does
  // not upload them again.
  void ClearImages(bool keepAtlases);
  PictureImage& CreateImage();
};

}  // namespace tintaro
