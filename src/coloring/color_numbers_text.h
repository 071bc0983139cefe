// The colour numbers drawn over the picture: the 1-based palette number of every unfilled region,
// centred on the region's number point, in one mesh made from copies of the glyph quads of the
// laid-out text "0123456789". Numbers whose box is smaller than MinSizeToShow are hidden, which
// the picture view lowers as the player zooms in. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui.h"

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

  // Where one region's number lies in the built stream (no vertices when it shows none).
  struct NumberSpan {
    std::uint32_t first = 0, count = 0;
  };

  // The numbers of every unfilled region of `file` built from a glyph stream (six vertices per
  // digit 0..9); public so the benchmark can time the overlay rebuild alone. With `spans`, also
  // where each region's number went, by position in the level's region list.
  void BuildNumbers(const std::vector<UIVertex>& characterStream, const LevelFileData& file,
                    const LevelSaveData* save, std::vector<UIVertex>& stream,
                    std::vector<NumberSpan>* spans = nullptr) const;

  // The region at `position` of `file` was filled: its number goes from the built mesh in place
  // (its quads collapse to a point), without laying out the others again.
  void HideRegionNumber(const LevelFileData& file, int position);

  // Decimal digits, least significant first; 0 gives [0], a negative number none.
  static std::vector<int> GetDigits(int number);

 protected:
  void OnPopulateMesh(Mesh& mesh) override;

 private:
  void AddNumber(const Region& region, const std::vector<UIVertex>& characterStream,
                 std::vector<UIVertex>& stream) const;
  void AddVerticies(const Region& region, const std::vector<int>& digits,
                    const std::vector<UIVertex>& characterStream,
                    std::vector<UIVertex>& stream) const;

  // Moves the built numbers into `mesh` grouped in chunks by picture tile; the spans follow.
  void PlaceInTiles(const LevelFileData& file, const std::vector<UIVertex>& stream, Mesh& mesh);

  std::vector<NumberSpan> spans_;
  const LevelFileData* spansFile_ = nullptr;  // the level the spans were built for
};

}  // namespace tintaro
