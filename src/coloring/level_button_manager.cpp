/*
 * Turns clicks on pictures in scroll views into level clicks. Start gathers the images first and
 * then hooks their buttons; that order matters because a listener captures the image's position in
 * the gathered list. On a click that position selects a text entry, which is parsed into two
 * numbers and handed to the game manager. A bad position, a bad entry or an absent manager is
 * logged and the click goes no further.
 */
#include "coloring/level_button_manager.h"

#include <charconv>
#include <string_view>

#include "coloring/game_manager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns true when the trimmed text is one whole number that fits an int. On false, value may
// still have been written: "7a" stores 7 before the leftover "a" is noticed.
bool ParseInt(std::string_view text, int& value) {
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  // from_chars takes a minus sign but not a plus sign.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  // White space alone ends here. A lone "+" keeps its sign and is refused by from_chars below.
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // The error code catches non-digits and overflow; the pointer test catches leftovers, as in "1
  // 2", where reading stops at the inner space.
  return ec == std::errc() && ptr == end;
}

// Walks depth first, parent before children, so list positions follow hierarchy order. An inactive
// object hides its whole subtree, and hidden or disabled images take no position, which moves
// later images to earlier entries.
void CollectImages(SceneObject& object, std::vector<Image*>& out) {
  if (!object.ActiveInHierarchy()) return;
  if (object.Name() == LevelButtonManager::kImageObjectName)
    for (Image* image : object.GetComponents<Image>())
      if (image->Enabled()) out.push_back(image);
  for (std::size_t i = 0; i < object.ChildCount(); ++i)
    CollectImages(object.Child(i), out);
}

void CollectScrollViews(SceneObject& object, std::vector<ScrollRect*>& out) {
  if (!object.ActiveInHierarchy()) return;
  for (ScrollRect* scroll : object.GetComponents<ScrollRect>())
    if (scroll->Enabled()) out.push_back(scroll);
  for (std::size_t i = 0; i < object.ChildCount(); ++i)
    CollectScrollViews(object.Child(i), out);
}

}  // namespace

void LevelButtonManager::Start() {
  GetImageComponentsFromScrollRect();
  AddClickListeners();
}

void LevelButtonManager::GetImageComponentsFromScrollRect() {
  // Lets a repeated search rebuild the list instead of appending to it.
  imageComponents.clear();
  std::vector<ScrollRect*> scrollViews;
  CollectScrollViews(Object(), scrollViews);
  for (ScrollRect* scroll : scrollViews)
    if (scroll->content) CollectImages(scroll->content->Object(), imageComponents);
}

void LevelButtonManager::AddClickListeners() {
  // A button may outlive this component, so the listener holds a Ref and does nothing once Get()
  // gives null.
  Ref<LevelButtonManager> self(this);
  for (int i = 0; i < static_cast<int>(imageComponents.size()); ++i) {
    Button* button = imageComponents[static_cast<std::size_t>(i)]->Object().GetComponent<Button>();
    if (!button) {
      Log::Warning("Image component at index " + std::to_string(i) +
                   " does not have a Button component attached.");
      // The index still advances: if image 2 has no button, image 3 keeps entry 3.
      continue;
    }
    button->onClick += [self, i] {
      if (LevelButtonManager* manager = self.Get()) manager->OnImageClick(i);
    };
  }
}

// A lone "4" or "1,2,3" gives 1. "4,x" gives 2 with categoryIndex already set to 4, so use the
// outputs only after a 0.
int LevelButtonManager::ParseEntry(const std::string& entry, int& categoryIndex, int& levelIndex) {
  const std::size_t comma = entry.find(',');
  if (comma == std::string::npos || entry.find(',', comma + 1) != std::string::npos) return 1;
  const std::string_view text(entry);
  if (!ParseInt(text.substr(0, comma), categoryIndex) ||
      !ParseInt(text.substr(comma + 1), levelIndex))
    return 2;
  return 0;
}

void LevelButtonManager::OnImageClick(int index) {
  // The images and the authored entries are separate lists, so there can be more images than
  // entries.
  if (index < 0 || index >= static_cast<int>(categoryAndLevelIndices.size())) {
    Log::Error("Invalid index for categoryAndLevelIndices list!");
    return;
  }
  int categoryIndex = 0, levelIndex = 0;
  switch (ParseEntry(categoryAndLevelIndices[static_cast<std::size_t>(index)], categoryIndex,
                     levelIndex)) {
    case 1:
      Log::Error("Invalid format for categoryAndLevelIndices list entry!");
      return;
    case 2:
      Log::Error(
          "Failed to parse categoryIndex or levelIndex from categoryAndLevelIndices list entry!");
      return;
    default:
      break;
  }
  GameManager* gameManager = GameManager::Instance();
  if (!gameManager) {
    Log::Error("GameManager reference is missing!");
    return;
  }
  // Same checks and errors as a simulated click.
  gameManager->SimulateLevelClick(categoryIndex, levelIndex);
}

}  // namespace tintaro
