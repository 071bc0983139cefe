/*
 * Assembles the home screen: an area for sub-screens above a bottom bar with one button per entry.
 * The library and the player's works are built first under the same parent, then moved into that
 * area as the bar is filled. A tap passes the entry's id to ShowSubScreen, and the list in
 * `subScreens` pairs each screen with its button. The create button is added to the finished bar
 * afterwards and runs a callback instead of showing a sub-screen.
 */
#include "screens/home.h"

#include "coloring/library_screen.h"
#include "coloring/main_screen.h"
#include "coloring/main_screen_sub_nav_button.h"
#include "coloring/my_works_screen.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/library.h"
#include "screens/my_works.h"
#include "ui_kit.h"

namespace tintaro::app {

MainScreen& BuildMainScreen(const Kit& kit, SceneObject& parent,
                            const std::vector<SubScreenEntry>& entries) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Engine::BuildScope build(engine);
  SceneObject& root = AddStretched(engine, parent, "MainScreen");
  MainScreen& screen = root.AddComponent<MainScreen>();

  SceneObject& content = AddStretched(engine, root, "sub_screens");
  // Raises the bottom edge by the bar's height, so that sub-screens end where the bar begins.
  content.GetComponent<RectTransform>()->SetOffsetMin({0, kNavBarHeight});

  SceneObject& bar = AddBand(engine, root, "nav_bar", Edge::Bottom, kNavBarHeight);
  AddImage(bar, nullptr, theme::kInk);
  auto& row = bar.AddComponent<HorizontalLayoutGroup>();
  row.childControlWidth = true;
  row.childControlHeight = true;

  Ref<MainScreen> self(&screen);
  for (const SubScreenEntry& entry : entries) {
    // An entry may have no screen, as "discover" does: it still gets a button, and its id then
    // comes from `screenId`.
    if (entry.screen) {
      entry.screen->Object().SetParent(&content);
      entry.screen->RectT().StretchToParent();
    }
    const std::string id = entry.screen ? entry.screen->Id() : entry.screenId;
    // Named by the screen id, so a script clicks "nav_my_works".
    SceneObject& buttonObject = AddRect(engine, bar, "nav_" + id);
    // Invisible, but it gives the button a surface to tap over its whole area; the marker is kept
    // out of hit testing.
    AddImage(buttonObject, nullptr, Color::Clear());
    Button& button = WithSound(buttonObject.AddComponent<Button>());
    // The bar under the label marks the sub-screen shown.
    Image& marker =
        AddImage(AddBand(engine, buttonObject, "icon", Edge::Bottom, 10), nullptr, Color::White());
    marker.raycastTarget = false;
    Text& label = AddText(AddStretched(engine, buttonObject, "label"), entry.label, look.regular,
                          theme::kBody, Color::White());
    MainScreenSubNavButton& nav = buttonObject.AddComponent<MainScreenSubNavButton>();
    nav.buttonIcon = &marker;
    nav.buttonText = &label;
    nav.normalColor = theme::kInk;
    nav.selectedColor = theme::kAccent;
    nav.SetSelected(false);
    // `id` is captured by value because the handler outlives this pass of the loop, and the screen
    // is reached through a Ref that may have become empty.
    button.onClick += [self, id] {
      if (MainScreen* main = self.Get()) main->ShowSubScreen(id);
    };
    // The screen pointer is null for an entry without one, so code that walks `subScreens` must
    // allow for that.
    screen.subScreens.push_back({entry.screen, &nav});
  }
  return screen;
}

MainScreen& BuildHomeScreen(const Kit& kit, SceneObject& parent) {
  LibraryScreen& library = BuildLibraryScreen(kit, parent);
  MyWorksScreen& works = BuildMyWorksScreen(kit, parent);
  MainScreen& home = BuildMainScreen(kit, parent,
                                     {{&library, kit.Text("library"), ""},
                                      {&works, kit.Text("myWorks"), ""},
                                      {nullptr, kit.Text("discover"), "discover"}});
  for (Screen::TransitionInfo* info : {&home.showTransition, &home.hideTransition}) {
    info->animate = true;
    info->animationType = Screen::TransitionInfo::Type::Fade;
    info->animationDuration = 0.25f;
  }
  return home;
}

// Must follow BuildMainScreen, since the bar is found by its name "nav_bar"; without it nothing is
// added and `onClick` is dropped. The button goes in after the existing entries and stays out of
// `subScreens`, so it has no selected state.
void AddCreateButton(const Kit& kit, MainScreen& home, std::function<void()> onClick) {
  SceneObject* bar = home.Object().Find("nav_bar");
  if (!bar) return;
  Engine& engine = kit.engine;
  Engine::BuildScope build(engine);
  SceneObject& buttonObject = AddRect(engine, *bar, "nav_create");
  AddImage(buttonObject, nullptr, theme::kAccent);
  Button& button = WithSound(buttonObject.AddComponent<Button>());
  AddText(AddStretched(engine, buttonObject, "label"), kit.Text("create"), kit.look->bold,
          theme::kBody, Color::White());
  button.onClick += std::move(onClick);
}

}  // namespace tintaro::app
