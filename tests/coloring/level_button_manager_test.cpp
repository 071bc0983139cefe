// Level shortcuts: the fixed-pair button and the image list with its "category,level" entries,
// their parsing, the image search and the logged errors.
#include "coloring/level_button_manager.h"
#include "coloring/button_click_handler.h"
#include "library_fixture.h"

namespace tintaro::testing {
namespace {

// Scene with two categories, the first holding two levels and the second three. The out-of-range
// cases in the tests below depend on exactly these sizes.
class LevelButtonTest : public LibrarySceneTest {
 protected:
  LevelButtonTest() {
    AddLevels(0, "a", 2);
    AddLevels(1, "b", 3);
  }
  // A scroll view with image objects under its content; `buttons[i]` says whether image i gets
  // a button, `names[i]` is its name.
  LevelButtonManager& MakeShortcuts(const std::vector<std::string>& names,
                                    const std::vector<bool>& buttons) {
    // Each image sits in its own holder, two levels below the content, so the manager has to
    // search deeper than the content's direct children.
    SceneObject& root = Create("shortcuts", &canvas->Object());
    root.AddComponent<RectTransform>();
    SceneObject& view = Create("scroll", &root);
    view.AddComponent<RectTransform>();
    ScrollRect& scroll = view.AddComponent<ScrollRect>();
    SceneObject& content = Create("content", &view);
    scroll.content = &content.AddComponent<RectTransform>();
    // The two lists run in parallel and buttons is indexed unchecked, so it must be at least as
    // long as names.
    for (std::size_t i = 0; i < names.size(); ++i) {
      SceneObject& holder = Create("holder", &content);
      holder.AddComponent<RectTransform>();
      SceneObject& image = Create(names[i], &holder);
      image.AddComponent<RectTransform>();
      image.AddComponent<Image>();
      if (buttons[i]) image.AddComponent<Button>();
    }
    // Callers fill in the entries on the returned manager before their first Step, and read the
    // collected images only after it.
    LevelButtonManager& manager = root.AddComponent<LevelButtonManager>();
    manager.scrollRect = &scroll;
    return manager;
  }
};

TEST(LevelButtonManagerParse, EntriesSplitAtOneCommaIntoTwoDecimalNumbers) {
  // Result 0 means parsed, 1 means the entry does not have exactly one comma, and 2 means a part
  // is not a decimal int. So an empty entry gives 1, while a lone comma gives 2.
  struct Case {
    const char* entry;
    int result, category, level;
  };
  // Whitespace around a number is dropped but not inside it, so "1 2" fails. A single sign is
  // accepted, and negative numbers parse because range is checked only on a click. 2147483648 is
  // one past the largest 32-bit int; the smallest is written as a subtraction because its digits
  // alone do not fit an int.
  const Case cases[] = {
      {" 1 , 0 ", 0, 1, 0},
      {"2,5", 0, 2, 5},
      {"+3,-1", 0, 3, -1},
      {"\t7\n,\r8 ", 0, 7, 8},
      {"1;0", 1, 0, 0},
      {"1,2,3", 1, 0, 0},
      {"1,", 2, 0, 0},
      {",", 2, 0, 0},
      {"1,a", 2, 0, 0},
      {"1 2,0", 2, 0, 0},
      {"0x1,0", 2, 0, 0},
      {"2147483648,0", 2, 0, 0},
      {"-2147483648,0", 0, -2147483647 - 1, 0},
      {"+-1,0", 2, 0, 0},
      {"", 1, 0, 0},
  };
  for (const Case& c : cases) {
    int category = 0, level = 0;
    EXPECT_EQ(LevelButtonManager::ParseEntry(c.entry, category, level), c.result) << c.entry;
    // The numbers in refused rows are fillers and are not compared.
    if (c.result == 0) {
      EXPECT_EQ(category, c.category) << c.entry;
      EXPECT_EQ(level, c.level) << c.entry;
    }
  }
}

TEST_F(LevelButtonTest, AnEntryWithSpacesOpensThatLevel) {
  LevelButtonManager& manager = MakeShortcuts({"Image"}, {true});
  manager.categoryAndLevelIndices = {" 1 , 0 "};
  Step();
  ASSERT_EQ(manager.imageComponents.size(), 1u);
  LevelData* expected = gameManager->categories[1].levels[0].get();
  // Pressing the button, rather than calling the click method, also tests that the manager
  // attached its handler.
  manager.imageComponents[0]->Object().GetComponent<Button>()->Press();
  EXPECT_EQ(gameManager->ActiveLevelData(), expected);
}

TEST_F(LevelButtonTest, ImagesAreFoundByExactNameAndPairedByPosition) {
  // The lower-case image is skipped, so the fourth object becomes index 2 and opens "1,2". The one
  // without a button still keeps index 1; dropping it would shift the last image onto "0,1".
  LevelButtonManager& manager =
      MakeShortcuts({"Image", "Image", "image", "Image"}, {true, false, true, true});
  manager.categoryAndLevelIndices = {"0,0", "0,1", "1,2"};
  Step();
  ASSERT_EQ(manager.imageComponents.size(), 3u) << "\"image\" is not collected";
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "Image component at index 1 does not have a Button component attached."),
            1);
  manager.imageComponents[2]->Object().GetComponent<Button>()->Press();
  EXPECT_EQ(gameManager->ActiveLevelData(), gameManager->categories[1].levels[2].get());
}

TEST_F(LevelButtonTest, BadEntriesAndIndicesAreLoggedAndIgnored) {
  // No images are needed: the click index is checked against the five entries, so 5 is the first
  // one past the end.
  LevelButtonManager& manager = MakeShortcuts({}, {});
  manager.categoryAndLevelIndices = {"1;0", "1,a", "5,0", "1,3", "-1,0"};
  Step();
  struct Case {
    int index;
    const char* error;
  };
  const Case cases[] = {
      {0, "Invalid format for categoryAndLevelIndices list entry!"},
      {1, "Failed to parse categoryIndex or levelIndex from categoryAndLevelIndices list entry!"},
      {2, "Invalid category index!"},
      {3, "Invalid level index!"},
      {4, "Invalid category index!"},
      {5, "Invalid index for categoryAndLevelIndices list!"},
      {-1, "Invalid index for categoryAndLevelIndices list!"},
  };
  for (const Case& c : cases) {
    // Clearing first lets the comparison demand exactly one error per click.
    log.Clear();
    manager.OnImageClick(c.index);
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.error}) << c.index;
  }
  EXPECT_EQ(gameManager->ActiveLevelData(), nullptr);
}

TEST_F(LevelButtonTest, TheFixedPairButtonChecksItsReferenceAndIndices) {
  ButtonClickHandler& handler = Create("button").AddComponent<ButtonClickHandler>();
  struct Case {
    bool withManager;
    int category, level;
    const char* error;
  };
  // The first row has valid indices, so only the missing manager can cause its error.
  const Case cases[] = {
      {false, 0, 0, "GameManager reference is missing!"},
      {true, 2, 0, "Invalid category index!"},
      {true, -1, 0, "Invalid category index!"},
      {true, 0, 2, "Invalid level index!"},
  };
  for (const Case& c : cases) {
    handler.gameManager = c.withManager ? gameManager : nullptr;
    handler.categoryIndex = c.category;
    handler.levelIndex = c.level;
    log.Clear();
    handler.OnButtonClick();
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.error}) << c.error;
  }
  EXPECT_EQ(gameManager->ActiveLevelData(), nullptr);
  // Level index 2, refused above in category 0, is valid here because the limit is that of the
  // chosen category.
  handler.gameManager = gameManager;
  handler.categoryIndex = 1;
  handler.levelIndex = 2;
  handler.OnButtonClick();
  EXPECT_EQ(gameManager->ActiveLevelData(), gameManager->categories[1].levels[2].get());
}

}  // namespace
}  // namespace tintaro::testing
