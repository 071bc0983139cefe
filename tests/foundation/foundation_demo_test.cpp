// The foundation working together in one small scene, driven by pointer input as a user would:
// two screens switched with a fade and a swipe, a popup that returns an action, and a list of
// 1,000 rows that scrolls. With TINTARO_DEMO_PNG set to a folder, frames are also written there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "foundation/popup_manager.h"
#include "foundation/recyclable_list_handler.h"
#include "foundation/save_manager.h"
#include "foundation/screen.h"
#include "foundation/screen_back_button.h"
#include "foundation/screen_manager.h"
#include "platform/codec.h"
#include "platform/render.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

// A list row that shows one number. Rows are recycled, so one RowItem stands for many numbers
// during its life, and Setup has to set everything that depends on the number, including the
// colour.
class RowItem : public RecyclableListItem<int> {
 public:
  // -1 means no row, since the data runs from 0 to 999.
  int shown = -1;
  void Initialize(const int&) override {}
  void Setup(const int& data) override {
    shown = data;
    if (Image* image = GetComponent<Image>())
      image->SetColor(data % 2 ? Color{0.85f, 0.9f, 1, 1} : Color{0.7f, 0.8f, 0.95f, 1});
  }
  void Refresh(const int&) override {}
  void Removed() override { shown = -1; }
};

class ChoicePopup : public Popup {};

// Builds the whole scene in its constructor: a canvas with two screens and a popup, and separate
// objects for the managers. Buttons are wired to the managers, so the test body only needs to tap,
// drag, run frames and look at the result.
class FoundationDemoTest : public SceneTest {
 protected:
  FoundationDemoTest() {
    ui.SetScreenSize(1080, 1920);
    // The list handler asks for this template by the name "row". The button sits on the row's root
    // object so that the whole row can be tapped.
    engine.RegisterTemplate("row", [](SceneObject& root) {
      root.AddComponent<RectTransform>().SetSizeDelta({1000, 120});
      root.AddComponent<Image>();
      root.AddComponent<Button>();
      root.AddComponent<RowItem>();
    });
    Engine::BuildScope build(engine);
    SceneObject& canvasObject = Create("canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    canvas = &canvasObject;

    save = &Create("save").AddComponent<SaveManager>();
    // Must be assigned before AddScreen is called, because that appends to screens->screens.
    screens = &Create("screens").AddComponent<ScreenManager>();
    main = &AddScreen("main", Screen::TransitionInfo::Type::Fade, {1, 0.95f, 0.85f, 1});
    listScreen = &AddScreen("list", Screen::TransitionInfo::Type::Swipe, {0.9f, 1, 0.9f, 1});

    openList = &AddButton(main->Object(), "open_list", {0, 300}, {0.2f, 0.6f, 0.3f, 1});
    openList->onClick += [this] { screens->Show("list"); };
    askButton = &AddButton(main->Object(), "ask", {0, -300}, {0.3f, 0.4f, 0.8f, 1});
    askButton->onClick += [this] {
      // The manager is looked up when the button is tapped, since it is only created further down.
      // The callback records "cancelled", or the first output item if it is a string, or "none".
      PopupManager::Instance()->Show("choice", {}, [this](bool cancelled, const Payload& out) {
        const auto* action = PayloadGet<std::string>(out, 0);
        results.push_back(cancelled ? "cancelled" : action ? *action : "none");
      });
    };

    // The popup: a dimmed backdrop and a body with two choices.
    SceneObject& popupObject = Create("choice_popup", canvas);
    popupObject.AddComponent<RectTransform>().StretchToParent();
    popupObject.AddComponent<Image>().SetColor({0, 0, 0, 0.5f});
    popup = &popupObject.AddComponent<ChoicePopup>();
    popup->animType = Popup::AnimType::Zoom;
    popup->animDuration = 0.3f;
    // The curve climbs from 0 to 1.1 at time 0.7 and settles at 1, so the body grows slightly past
    // its final size before coming to rest.
    popup->animCurve = AnimationCurve({{0, 0, 0, 3}, {0.7f, 1.1f, 0, 0}, {1, 1, 0, 0}});
    SceneObject& body = Create("body", &popupObject);
    // The zoom is given the body alone and not the backdrop, which is a separate parent object.
    popup->animContainer = &body.AddComponent<RectTransform>();
    popup->animContainer->SetSizeDelta({800, 600});
    body.AddComponent<Image>();
    restart = &AddButton(body, "restart", {-200, 0}, {0.9f, 0.4f, 0.3f, 1});
    // The text given here comes back as the first output item in the callback passed to Show.
    restart->onClick += [this] { popup->HideWithAction("restart"); };
    AddButton(body, "continue", {200, 0}, {0.3f, 0.8f, 0.4f, 1}).onClick +=
        [this] { popup->HideWithAction("continue"); };
    popups = &Create("popups").AddComponent<PopupManager>();
    popups->popupInfos = {{"choice", popup}};

    // The list screen: a scroll view over 1,000 rows and a back button.
    SceneObject& view = Create("scroll", &listScreen->Object());
    view.AddComponent<RectTransform>().SetSizeDelta({1000, 1500});
    view.AddComponent<Image>().SetColor({1, 1, 1, 1});
    view.AddComponent<Mask>();
    scroll = &view.AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    SceneObject& contentObject = Create("content", &view);
    content = &contentObject.AddComponent<RectTransform>();
    // The content is as wide as the view and fixed to its top edge. With the pivot on that edge
    // too, extra height extends downwards and the first row stays at the top.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 0});
    GridLayoutGroup& grid = contentObject.AddComponent<GridLayoutGroup>();
    // A row takes 120 + 8 = 128 units, so the view of 1500 shows about 12 rows at a time.
    grid.cellSize = {1000, 120};
    grid.spacing = {0, 8};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 1;
    contentObject.AddComponent<ContentSizeFitter>().verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
    back = &AddButton(listScreen->Object(), "back", {-400, 850}, {0.5f, 0.5f, 0.5f, 1});
    back->Object().AddComponent<ScreenBackButton>();
  }
  ~FoundationDemoTest() override {
    // The handler refers to content and scroll, which belong to the engine's scene, so it has to
    // go before the engine shuts down.
    list.reset();
    engine.Shutdown();
  }

  Screen& AddScreen(const std::string& id, Screen::TransitionInfo::Type type, Color colour) {
    SceneObject& object = Create("screen_" + id, canvas);
    object.AddComponent<RectTransform>().StretchToParent();
    object.AddComponent<Image>().SetColor(colour);
    Screen& screen = object.AddComponent<Screen>();
    screen.id = id;
    // Showing and hiding use the same style for one screen. Going from main to list therefore
    // fades main out while list swipes in.
    for (Screen::TransitionInfo* info : {&screen.showTransition, &screen.hideTransition}) {
      info->animate = true;
      info->animationType = type;
      info->animationDuration = 0.4f;
    }
    screens->screens.push_back(&screen);
    return screen;
  }
  Button& AddButton(SceneObject& parent, const std::string& name, Vec2 position, Color colour) {
    SceneObject& object = Create(name, &parent);
    RectTransform& rect = object.AddComponent<RectTransform>();
    rect.SetSizeDelta({300, 160});
    rect.SetAnchoredPosition(position);
    object.AddComponent<Image>().SetColor(colour);
    return object.AddComponent<Button>();
  }

  // A tap on the middle of a button, as the pointer would make it.
  void Tap(Button& button) {
    // Press and release use the same point in separate frames, so a tap always takes two frames.
    Vec2 at = button.RectT().WorldPosition();
    ui.Input().PointerDown(0, at);
    Step();
    ui.Input().PointerUp(0, at);
    Step();
  }
  void Drag(Vec2 from, Vec2 to, int frames) {
    ui.Input().PointerDown(0, from);
    Step();
    for (int i = 1; i <= frames; ++i) {
      // The cast keeps the division from being an integer one, which would give 0 until the last
      // frame. When i equals frames the pointer is exactly at the end point.
      ui.Input().PointerMove(0, from + (to - from) * (static_cast<float>(i) / frames));
      Step();
    }
    ui.Input().PointerUp(0, to);
    Step();
  }
  void Snapshot(const std::string& name) {
    const char* folder = std::getenv("TINTARO_DEMO_PNG");
    // Without the folder nothing is rendered and the scene keeps its size.
    if (!folder || !*folder) return;
    // The device is made at the first snapshot and reused afterwards, with the exact backend as
    // fallback. The screen is resized to match it and one frame is run for the new size. Tests
    // read positions from the transforms, so they do not depend on which size is in use.
    if (!renderer) {
      std::string error;
      auto device = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {540, 960}, &error);
      if (!device) device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {540, 960}, &error);
      ASSERT_TRUE(device) << error;
      renderer = std::make_unique<Renderer>(std::move(device));
      ui.SetScreenSize(540, 960);
      Step();
    }
    renderer->RenderFrame(engine, {20, 20, 20, 255});
    codec::WriteFile(std::filesystem::path(folder) / (name + ".png"), renderer->ReadScreen());
  }

  // This initializer runs before the constructor body, so the UI system exists by the time the
  // body adds canvases and buttons.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::unique_ptr<Renderer> renderer;
  SceneObject* canvas = nullptr;
  SaveManager* save = nullptr;
  ScreenManager* screens = nullptr;
  PopupManager* popups = nullptr;
  Screen* main = nullptr;
  Screen* listScreen = nullptr;
  Button* openList = nullptr;
  Button* askButton = nullptr;
  Button* restart = nullptr;
  Button* back = nullptr;
  ChoicePopup* popup = nullptr;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  std::unique_ptr<RecyclableListHandler<int>> list;
  std::vector<std::string> results;
};

TEST_F(FoundationDemoTest, ScreensPopupAndAThousandRowsWorkTogether) {
  std::vector<int> rows(1000);
  std::iota(rows.begin(), rows.end(), 0);
  list = std::make_unique<RecyclableListHandler<int>>(rows, "row", *content, *scroll);
  std::vector<int> clicked;
  list->OnListItemClicked = [&](const int& row) { clicked.push_back(row); };
  Step(2);
  list->Setup();
  Step();
  Snapshot("1-main");
  EXPECT_EQ(screens->CurrentScreenId(), "main");
  EXPECT_TRUE(main->IsVisible());
  EXPECT_FALSE(listScreen->IsVisible());

  // The popup opens with a zoom and answers the tapped action.
  Tap(*askButton);
  // A tap is much shorter than the 0.3 second zoom, so the popup is still opening here. The 0.4
  // second wait below covers the rest.
  EXPECT_EQ(popup->GetState(), Popup::State::Showing);
  StepSeconds(0.4);
  EXPECT_EQ(popup->GetState(), Popup::State::Shown);
  Snapshot("2-popup");
  Tap(*restart);
  // The answer arrives with the tap, before the closing animation has ended.
  EXPECT_EQ(results, std::vector<std::string>{"restart"});
  StepSeconds(0.4);
  EXPECT_EQ(popup->GetState(), Popup::State::Hidden);
  EXPECT_TRUE(popups->activePopups.empty());

  // The list screen swipes in from the right; the main screen fades out.
  Tap(*openList);
  EXPECT_EQ(screens->CurrentScreenId(), "list");
  Step(6);
  const float x = listScreen->RectT().AnchoredPosition().x;
  // Between 0 and the full width means the screen is partway in from the right.
  EXPECT_GT(x, 0);
  EXPECT_LT(x, listScreen->RectT().GetRect().width);
  Snapshot("3-swipe");
  StepSeconds(0.5);
  EXPECT_EQ(listScreen->RectT().AnchoredPosition().x, 0);
  EXPECT_FALSE(main->IsVisible());
  // Indices start at 0, so the bottom index plus one is the number of rows in the first window.
  // The limits are loose around the expected dozen.
  const int firstWindow = list->BottomItemIndex() + 1;
  EXPECT_GT(firstWindow, 5);
  EXPECT_LT(firstWindow, 20);

  // A drag upwards scrolls the rows; only about a screenful of items ever exists.
  Vec2 middle = scroll->RectT().WorldPosition();
  // Starting 0.4 of the height below the middle and ending 0.4 above it keeps the pointer inside
  // the view.
  const float reach = scroll->RectT().WorldRect().height * 0.4f;
  // Each drag covers 0.8 of the height, 1200 of 1500 units. Eight drags make 9600 units, or about
  // 75 rows of 128, well past the 50 checked below.
  for (int i = 0; i < 8; ++i)
    Drag(middle + Vec2{0, -reach}, middle + Vec2{0, reach}, 12);
  // Lets any remaining motion die out. The top index is read again after the tap and must still be
  // the same.
  StepSeconds(1);
  EXPECT_GT(list->TopItemIndex(), 50);
  Snapshot("4-scrolled");
  EXPECT_LE(static_cast<int>(list->ListItemPool().PoolObjects().size()), firstWindow + 2);
  // Two below the top, because the top row may be partly cut off by the mask and its middle out of
  // reach.
  auto* row = dynamic_cast<RowItem*>(list->ItemAt(list->TopItemIndex() + 2));
  ASSERT_NE(row, nullptr);
  Tap(*row->UIButton());
  EXPECT_EQ(clicked, std::vector<int>{list->TopItemIndex() + 2});

  // Back fades the main screen in again.
  Tap(*back);
  EXPECT_EQ(screens->CurrentScreenId(), "main");
  StepSeconds(0.5);
  EXPECT_TRUE(main->IsVisible());
  EXPECT_FALSE(listScreen->IsVisible());
  Snapshot("5-back");
  // Covers the whole run, from building the scene to the last transition.
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{});
}

}  // namespace
}  // namespace tintaro
