// One region atlas of a level's picture: an image graphic whose mesh holds a textured quad per
// region of that atlas, tinted with the region's fill (white while unfilled), with highlight
// coordinates for the unfilled regions of the selected colour. Owned by PictureCreator.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/ui/quad_grid.h"

namespace tintaro {

struct LevelFileData;
class LevelSaveData;

class PictureImage : public Image {
 public:
  // Positions in the level's region list of the regions stored in this image's atlas, in file
  // order. Positions rather than copies: a level's pixel runs are large, and the file data is
  // looked up again at every rebuild, so a released or reloaded level is never read stale.
  std::vector<int> regions;
  std::string levelId;  // empty: the image draws nothing
  int selectedColorIndex = -1;

  void Setup(std::vector<int> regionPositions, std::string level);
  void SetSelectedIndex(int colorIndex);
  void Clear();
  // The region at `position` in the level's region list was filled (or emptied): its quad's
  // colour and highlight change in place, without rebuilding the other quads.
  void RegionColored(int position);

  // The quads of `regions` for a picture `width` canvas units wide, as the mesh fill builds them
  // (public so the benchmark and tests can time and check the fill without a scene).
  static void FillRegionQuads(Mesh& mesh, const std::vector<int>& regions,
                              const LevelFileData& file, const LevelSaveData* save,
                              int selectedColorIndex, float width);
  // The quads of this image's mesh whose boxes reach into `area` (local space), found through a
  // grid of the quads made at the first question after each fill; false when `area` holds most of
  // the picture (all are drawn then anyway).
  bool TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out) override;

  // Sets the colour and highlight of `position`'s quad in a mesh FillRegionQuads built from the
  // same `regions`; false when the mesh does not match them.
  static bool RecolorRegionQuad(Mesh& mesh, const std::vector<int>& regions, int position,
                                const LevelFileData& file, const LevelSaveData* save,
                                int selectedColorIndex, float width);

 protected:
  void OnPopulateMesh(Mesh& mesh) override;

 private:
  // The level's loaded file data and save record; false when there is no level or it is not
  // loaded.
  bool Sources(const LevelFileData*& file, const LevelSaveData*& save) const;

  // The quads' boxes, made again at the first question after every fill.
  QuadGrid grid_;
  bool gridStale_ = true;
};

}  // namespace tintaro
