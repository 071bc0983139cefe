// Shortcut images inside scroll views that open levels of the catalogue: image i (an image object
// named "Image" in a scroll view's content, in hierarchy order) opens the level named by entry i
// of an authored list of "category index,level index" texts. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"

namespace tintaro {

class Image;
class ScrollRect;

class LevelButtonManager : public Component {
 public:
  static constexpr const char* kImageObjectName = "Image";

  // Authored.
  ScrollRect* scrollRect = nullptr;  // kept for the authors; the search covers every scroll view
  std::vector<std::string> categoryAndLevelIndices;

  // Found when first activated.
  std::vector<Image*> imageComponents;

  void GetImageComponentsFromScrollRect();
  void AddClickListeners();
  void OnImageClick(int index);

  // Parses "category,level": exactly two pieces split at commas, each a decimal 32-bit integer
  // with optional surrounding white space and a leading sign. 0 on success, 1 for a wrong number
  // of pieces, 2 for a piece that is not a number.
  static int ParseEntry(const std::string& entry, int& categoryIndex, int& levelIndex);

 protected:
  void Start() override;
};

}  // namespace tintaro
