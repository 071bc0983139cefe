// The colour numbers drawn over the picture: the 1-based palette number of every unfilled region,
// centred on the region's number point, in one mesh made from copies of the glyph quads of the
// laid-out text "0123456789". Numbers whose box is smaller than MinSizeToShow are hidden, which
// the picture view lowers as the player zooms in. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"
#include "platform/ui/quad_grid.h"

namespace tintaro {

class LevelData;
class LevelSaveData;
struct LevelFileData;
struct Region;

class ColorNumbersText : public Text {
 public:
  // Plain properties; the owner marks the text for a rebuild after changing them.
  tintaro::LevelData* LevelData = nullptr;  // whose regions to number
  float LetterSpacing = 0;                  // font units, before scaling
  float MaxNumberSize = 100;                // picture pixels
  float MinNumberSize = 10;                 // picture pixels
  float Padding = 0;                        // font units, before scaling
  float MinSizeToShow = 0;                  // picture pixels
  // A rim of HaloColor reaching HaloWidth picture pixels beyond the digits' ink keeps them
  // readable on light and dark ground. With one (alpha above 0), every number is one quad drawing
  // its digits' ink over their rim, from an image of the whole number baked in the glyph atlas
  // once per number and rim width; without, one copy of the glyph quad per digit.
  Color HaloColor{1, 1, 1, 0};
  float HaloWidth = 0;
  // Picture pixels per pixel of those images, for a resolution that follows the screen (about
  // half a screen pixel at the highest zoom: sharp there, no finer where it cannot show, since
  // fine images sampled far apart cost fill time). 0: a resolution that follows the rim width.
  float ImageTexelSize = 0;

  // Where one region's number lies in the built stream (no vertices when it shows none).
  struct NumberSpan {
    std::uint32_t first = 0, count = 0;
  };

  // The numbers of every unfilled region of `file` built from a glyph stream (six vertices per
  // digit 0..9), one glyph copy per digit and no halo; public so the benchmark can time the
  // overlay rebuild alone. With `spans`, also where each region's number went, by position in the
  // level's region list.
  void BuildNumbers(const std::vector<UIVertex>& characterStream, const LevelFileData& file,
                    const LevelSaveData* save, std::vector<UIVertex>& stream,
                    std::vector<NumberSpan>* spans = nullptr) const;

  // The region at `position` of `file` was filled: its number goes from the built mesh in place
  // (its quads collapse to a point), without laying out the others again.
  void HideRegionNumber(const LevelFileData& file, int position);

  // The numbers' quads that reach into `area`, from a grid of their boxes made at the first
  // question after each rebuild: zoomed in, the renderer transforms only the numbers in view.
  bool TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out) override;

  // Starts baking, on a thread of its own, the number images the numbers of `file` need with
  // ImageTexelSize `texel` and MinSizeToShow `minSizeToShow` (before any fill), while the level
  // still loads; the rebuild that needs them, or TakeBakedImages in an earlier frame, puts them
  // in the glyph atlas. Nothing happens without a halo or a font.
  void PrepareImages(const LevelFileData& file, float texel, float minSizeToShow);
  // Puts images baked ahead into the glyph atlas once their thread is done (or at once, waiting
  // for it, with `wait`). False while some are still being baked.
  bool TakeBakedImages(bool wait = false);

  // Bytes of the overlay's own buffers beside its mesh (where each number went, the glyph stream,
  // the images' index); none while it is disabled.
  std::size_t ScratchBytes() const;

  // Decimal digits, least significant first; 0 gives [0], a negative number none.
  static std::vector<int> GetDigits(int number);

 protected:
  void OnPopulateMesh(Mesh& mesh) override;
  // A disabled overlay (no level shown) gives its mesh and scratch back.
  void OnDisable() override;

 private:
  // The drawn size and place of one number, from the glyph stream and the sizing rule; false when
  // it is not drawn.
  struct Placement {
    float k = 0;                            // picture pixels per font unit
    float left = 0;                         // the first digit's left edge
    float totalWidth = 0, blockHeight = 0;  // font units
  };
  bool Place(const Region& region, std::span<const int> digits,
             const std::vector<UIVertex>& characterStream, Placement& out) const;
  void AddNumber(const Region& region, const std::vector<UIVertex>& characterStream,
                 std::vector<UIVertex>& stream) const;
  void AddVerticies(const Region& region, std::span<const int> digits,
                    const std::vector<UIVertex>& characterStream,
                    std::vector<UIVertex>& stream) const;
  // With a halo: every number one quad of its baked image.
  void BuildHaloNumbers(GlyphAtlas& atlas, const LevelFileData& file, const LevelSaveData* save,
                        std::vector<UIVertex>& stream);
  const RimmedGlyph* NumberImage(GlyphAtlas& atlas, int number, std::span<const int> digits,
                                 float radius, float texel);
  // The digits' cells side by side, as NumberImage bakes them, into `run`; the box's size.
  void NumberRun(std::span<const int> digits, std::vector<GlyphPlacement>& run, int& boxWidth,
                 int& boxHeight) const;
  // The text's glyph stream, laid out again when there is none yet; false without ten digits.
  bool GlyphStream();

  std::vector<NumberSpan> spans_;
  const LevelFileData* spansFile_ = nullptr;  // the level the spans were built for
  std::vector<UIVertex> glyphs_;              // the glyph stream of the last rebuild
  QuadGrid grid_;
  // Baked number images by number and rim step, for the atlas and colours they were made with.
  std::unordered_map<std::uint64_t, const RimmedGlyph*> images_;
  const GlyphAtlas* imagesAtlas_ = nullptr;
  Color32 imagesInk_, imagesRim_;
  float imagesSpacing_ = 0;
  std::vector<GlyphPlacement> run_;              // scratch
  std::shared_ptr<GlyphAtlas::RunBakes> bakes_;  // images baked ahead, not yet in the atlas
  GlyphAtlas* bakesAtlas_ = nullptr;
};

}  // namespace tintaro
