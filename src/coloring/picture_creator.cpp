/*
 * Builds a level's picture from child images that are kept and reused from level to level. Setup
 * empties the images, sorts the regions by atlas and hands each image its list; colour changes and
 * selections then go to those images until Clear or the next Setup. The first Setup also creates
 * what Initialize prepares, and until then the refresh, selection and clear calls do nothing. Fit
 * and FitScale use none of this state.
 */
#include "coloring/picture_creator.h"

#include <algorithm>

#include "coloring/level_file_data.h"
#include "coloring/load_manager.h"
#include "coloring/picture_image.h"
#include "platform/content_service.h"

namespace tintaro {

namespace {

// The sprite of atlas `index`, or null. The texture is the load manager's, shared by every
// picture of the level and uploaded while the level loaded. Keeps `current` when it already
// shows that texture.
std::shared_ptr<Sprite> AtlasSprite(const std::string& levelId, int index,
                                    const std::shared_ptr<Sprite>& current) {
  LoadManager* loadManager = LoadManager::Instance();
  if (!loadManager) return nullptr;
  // GetRegionSprite reports bad indices.
  if (!loadManager->GetRegionSprite(levelId, index)) return nullptr;
  std::shared_ptr<Texture> texture = loadManager->GetRegionTexture(levelId, index);
  if (!texture) return nullptr;
  if (current && current->texture == texture) return current;
  return Sprite::Whole(std::move(texture), levelId + "/atlas_" + std::to_string(index));
}

}  // namespace

// Setup.
void PictureCreator::Initialize() {
  pictureImages.clear();
  // An Image already on this object serves as the line image unchanged; the colour, padding and
  // tiling below apply only to a child made here.
  lineImage = Object().GetComponent<Image>();
  if (!lineImage) {
    SceneObject& child = Object().CreateChild("black_line_image");
    auto& rect = child.GetOrAddComponent<RectTransform>();
    Image& image = child.AddComponent<Image>();
    image.SetColor(Color::Black());
    image.SetSprite(nullptr);
    rect.SetAnchors({0, 0}, {1, 1});
    // The anchors span the parent, so the offsets are insets: a padding of 8 leaves 8 units free
    // on all four sides.
    rect.SetOffsetMin({static_cast<float>(padding), static_cast<float>(padding)});
    rect.SetOffsetMax({-static_cast<float>(padding), -static_cast<float>(padding)});
    image.SetType(Image::Type::Tiled);
    lineImage = &image;
  }
  // Set last: once it is true lineImage has been assigned, which Setup relies on when it enables
  // it without a check.
  isInitialized = true;
}

PictureImage& PictureCreator::CreateImage() {
  SceneObject& child = Object().CreateChild("picture_image");
  auto& rect = child.GetOrAddComponent<RectTransform>();
  // Quads use picture coordinates as vertex positions, so the local origin has to be the lower
  // left corner.
  rect.SetPivot({0, 0});
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
  return child.AddComponent<PictureImage>();
}

void PictureCreator::Setup(const std::string& levelId,
                           std::shared_ptr<Material> selectedRegionMaterial, int paddingUnits) {
  // The padding only shapes the line image, which is made once.
  if (!isInitialized) {
    padding = paddingUnits;
    Initialize();
  }
  // Has to come before the line image is enabled, because ClearImages switches it off.
  ClearImages(true);
  lineImage->SetEnabled(true);

  LoadManager* loadManager = LoadManager::Instance();
  const LevelFileData* file = loadManager ? loadManager->GetLevelFileData(levelId) : nullptr;
  // A level that is not loaded shows only the black background.
  if (!file) return;

  const int atlases = std::max(file->atlases, 0);
  std::vector<std::vector<int>> perAtlas(static_cast<std::size_t>(atlases));
  for (std::size_t i = 0; i < file->regions.size(); ++i) {
    // Walking the list upwards keeps each atlas's positions ascending, which the binary search in
    // RecolorRegionQuad needs. Atlas indices 0, 1, 0 give the lists {0, 2} and {1}.
    int atlas = file->regions[i].atlasIndex;
    // The parser derives the atlas count from the regions, so this only guards hand-made data.
    if (atlas >= 0 && atlas < atlases)
      perAtlas[static_cast<std::size_t>(atlas)].push_back(static_cast<int>(i));
  }
  for (int i = 0; i < atlases; ++i) {
    // Grows by one image when the index reaches the end: with two images and three atlases, only i
    // = 2 creates one.
    if (static_cast<int>(pictureImages.size()) == i) pictureImages.push_back(&CreateImage());
    PictureImage& image = *pictureImages[static_cast<std::size_t>(i)];
    image.SetEnabled(true);
    image.SetSprite(AtlasSprite(levelId, i, image.GetSprite()));
    image.SetMaterial(selectedRegionMaterial);
    image.Setup(std::move(perAtlas[static_cast<std::size_t>(i)]), levelId);
    // Each Setup drops the highlight, so a selected colour has to be set again afterwards.
    image.selectedColorIndex = -1;
    image.SetAllDirty();
  }
  for (std::size_t i = static_cast<std::size_t>(atlases); i < pictureImages.size(); ++i)
    pictureImages[i]->SetEnabled(false);
}

// Changes.
void PictureCreator::SetSelectedColor(int colorIndex) {
  if (!isInitialized) return;
  for (PictureImage* image : pictureImages)
    image->SetSelectedIndex(colorIndex);
}

void PictureCreator::RegionColored() {
  RefreshImages();
}

// A position outside the list refreshes every image, since the changed quad is unknown. An atlas
// index without an image is ignored.
void PictureCreator::RegionColored(const LevelFileData& file, int position) {
  if (!isInitialized) return;
  if (position < 0 || position >= static_cast<int>(file.regions.size())) {
    RefreshImages();
    return;
  }
  const int atlas = file.regions[static_cast<std::size_t>(position)].atlasIndex;
  if (atlas >= 0 && atlas < static_cast<int>(pictureImages.size()))
    pictureImages[static_cast<std::size_t>(atlas)]->RegionColored(position);
}

void PictureCreator::RefreshImages() {
  if (!isInitialized) return;
  for (PictureImage* image : pictureImages)
    image->SetAllDirty();
}

void PictureCreator::Clear() {
  ClearImages(false);
}

void PictureCreator::ClearImages(bool keepAtlases) {
  if (!isInitialized) return;
  for (PictureImage* image : pictureImages) {
    image->Clear();
    image->regions.clear();
    // The atlas texture shares the level's decoded pixels (and holds their upload): kept, the
    // released level's atlases would stay in memory.
    if (!keepAtlases) image->SetSprite(nullptr);
    // Switched off before the rebuild below, because OnPopulateMesh logs an error for an image
    // that is still active without a level.
    image->SetEnabled(false);
  }
  if (lineImage && lineImage->Enabled()) {
    if (UISystem* ui = UI()) ui->RebuildGraphics();
    lineImage->SetEnabled(false);
  }
}

// Fitting rule.
float PictureCreator::FitScale(Vec2 frameSize, int imageWidth, int imageHeight) {
  // An unknown size gives scale 1 and avoids dividing by zero.
  if (imageWidth <= 0 || imageHeight <= 0) return 1;
  // A 1000 x 500 picture in a 500 x 400 frame gives min(0.5, 0.8, 1) = 0.5; a 100 x 100 picture in
  // a 300 x 300 frame stays at 1.
  return std::min({frameSize.x / static_cast<float>(imageWidth),
                   frameSize.y / static_cast<float>(imageHeight), 1.0f});
}

float PictureCreator::Fit(RectTransform& rect, Vec2 frameSize, int imageWidth, int imageHeight) {
  float scale = FitScale(frameSize, imageWidth, imageHeight);
  // The rectangle keeps the picture's full size and only the scale shrinks it, so region
  // coordinates remain valid inside it.
  rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, static_cast<float>(imageWidth));
  rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, static_cast<float>(imageHeight));
  rect.SetLocalScale(Vec3{scale, scale, 1});
  return scale;
}

}  // namespace tintaro
