// The app's home screen "main": the categories of the catalogue as tabs and the chosen
// category's pictures as a grid of cards with their badges (price and lock, progress, done). A tap
// on a card hands the level to the game manager. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/screen.h"

namespace tintaro {
class Button;
class LevelData;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct AppSettings;
struct Look;

class HomeScreen : public Screen {
 public:
  HomeScreen() { id = "main"; }

  // Authored.
  std::shared_ptr<const Look> look;
  const AppSettings* settings = nullptr;
  RectTransform* tabsContent = nullptr;
  RectTransform* gridContent = nullptr;
  ScrollRect* gridScroll = nullptr;

  void Initialize() override;
  // Shows the pictures of category `index` (the first tab is 0).
  void ShowCategory(int index);
  int CurrentCategory() const { return category_; }

  // A level's name for people: its id with spaces and a capital ("cat_face" -> "Cat face").
  static std::string DisplayName(const std::string& levelId);

 protected:
  void OnShowing() override;
  void Update() override;

 private:
  void BuildTabs();
  void BuildCards();
  void AddCard(LevelData& level, int number);

  int category_ = 0;
  bool built_ = false;
  std::vector<Button*> tabs_;
};

}  // namespace tintaro::app
