/*
 * Registers four object templates and builds the task start-up object. A template's builder gets a
 * root object, adds a shade or card and its widgets, and stores pointers to them in the fields of
 * the component that runs that panel or row. BuildTasks registers the templates first, then
 * creates the Mainx component, gives it the award flights and adds the tasks button. Two listeners
 * share one subscription to screen switches: one hides the tasks button away from home, the other
 * closes panels left open there.
 */
#include "screens/tasks_panel.h"

#include <algorithm>
#include <cmath>

#include "economy/coin_manager.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/top_bar.h"
#include "tasks/award_panel.h"
#include "tasks/global_obj.h"
#include "tasks/mainx.h"
#include "tasks/task_item_ui.h"
#include "tasks/task_panel.h"
#include "tasks/tips_panel.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Joins two ends: BuildRow is registered under this name and BuildTaskPanel hands the same name to
// the panel as its rowTemplate.
constexpr const char* kRowTemplate = "TaskItem";
// Used for the row's own rect and for the list's grid cell, so a row fills its cell. The offsets
// in BuildRow are chosen for this size and do not scale with it.
constexpr Vec2 kRowSize{880, 210};

// Tells its subclass, at each screen switch, whether the home screen is the one coming.
class HomeScreenListener : public Component {
 protected:
  // Called on every switch, so the same value can come twice running: going from one non-home
  // screen to another passes false again.
  virtual void HomeScreenComing(bool home) = 0;

  // Without a screen manager at this moment there is no subscription, and the object stays in the
  // state it was built in.
  void Start() override {
    ScreenManager* screens = ScreenManager::Exists() ? ScreenManager::Instance() : nullptr;
    if (!screens) return;
    // The callback tests this reference before using it, so a switch announced after the component
    // is gone does nothing.
    Ref<HomeScreenListener> self(this);
    handle_ = screens->OnSwitchingScreens.Add([self](const std::string&, const std::string& toId) {
      if (self && ScreenManager::Exists())
        self->HomeScreenComing(toId == ScreenManager::Instance()->HomeScreenId());
    });
  }
  // A zero handle means Start never subscribed. The manager is looked up again because it may be
  // gone before this component at shutdown.
  void OnDestroy() override {
    if (handle_ && ScreenManager::Exists())
      ScreenManager::Instance()->OnSwitchingScreens.Remove(handle_);
  }

 private:
  CallbackList<void(const std::string&, const std::string&)>::Handle handle_ = 0;
};

// Shows its object on the home screen only (the back button takes its place elsewhere).
class HomeScreenOnly : public HomeScreenListener {
 protected:
  // The subscription belongs to the screen manager's callback list, not to this object's updates,
  // so the call that shows the object again can arrive while it is inactive.
  void HomeScreenComing(bool home) override { Object().SetActive(home); }
};

// The task and tips panels belong to the home screen: a picture opened from elsewhere (a deep
// link, a script) would otherwise leave them over the game screen, taking its touches. The award
// panel stays: it is paying out and closes itself.
class ClosePanelsOffHome : public HomeScreenListener {
 protected:
  void HomeScreenComing(bool home) override {
    // Going home and having no canvas both leave this null, so one test covers both cases.
    RectTransform* root = home ? nullptr : GlobalObj::CanvasTrans();
    if (!root) return;
    // Panels are gathered first and destroyed afterwards, so the walk by index does not depend on
    // what Destroy does to the child list.
    std::vector<SceneObject*> open;
    for (std::size_t i = 0; i < root->Object().ChildCount(); ++i) {
      SceneObject& child = root->Object().Child(i);
      // Panels are recognised by their component, not by name; one already on its way out is not
      // destroyed a second time.
      if (!child.IsDestroying() &&
          (child.GetComponent<TaskPanel>() || child.GetComponent<TipsPanel>()))
        open.push_back(&child);
    }
    for (SceneObject* panel : open)
      GetEngine().Destroy(*panel);
  }
};

// Keeps its object's height within its parent's, `margin` units from each edge, at most
// `maxHeight`: the panel fits short landscape windows too.
class FitHeight : public Component {
 public:
  // Whoever adds the component must set this: left at 0, it would shrink the object to nothing.
  float maxHeight = 0;
  float margin = 30;

 protected:
  // Runs each frame, so a resized window is followed. With a cap of 1420 and a margin of 30, a
  // parent 1080 units tall gives min(1420, 1020) = 1020, and one 1920 tall gives min(1420, 1860) =
  // 1420.
  void LateUpdate() override {
    RectTransform* rect = Object().GetComponent<RectTransform>();
    SceneObject* parent = Object().Parent();
    RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!rect || !parentRect) return;
    const float height = std::min(maxHeight, parentRect->Size().y - 2 * margin);
    // The half-unit tolerance avoids setting the size again for rounding noise. The size delta
    // equals the height only while the object is anchored to a single point vertically, as the
    // task card is.
    if (std::abs(rect->SizeDelta().y - height) > 0.5f)
      rect->SetSizeDelta({rect->SizeDelta().x, height});
  }
};

// A full-screen shade that takes every touch, so the screens below wait while a panel is open.
SceneObject& Shade(SceneObject& root) {
  // The image stays a raycast target, unlike the decorations below; that is what stops the
  // touches. BuildAwardPanel also relies on it to make the whole shade a button.
  root.GetOrAddComponent<RectTransform>().StretchToParent();
  AddImage(root, nullptr, theme::kShade);
  return root;
}

// Adds a text that lets touches through to whatever lies beneath it, so a label over a row or
// button never swallows a tap. The position is an offset from the anchor point in the parent.
Text& Label(const Kit& kit, SceneObject& parent, const std::string& name, const std::string& text,
            Vec2 anchor, Vec2 position, Vec2 size, int fontSize, Color colour, bool bold = false,
            TextAnchor alignment = TextAnchor::MiddleCenter) {
  SceneObject& object = AddAt(kit.engine, parent, name, anchor, position, size);
  Text& label =
      AddText(object, text, bold ? kit.look->bold : kit.look->regular, fontSize, colour, alignment);
  label.raycastTarget = false;
  return label;
}

// The row: icon with its chain badge, description, progress bar with "3/5", and the go-ahead or
// collect button on the right.
void BuildRow(const Kit& kit, SceneObject& root) {
  // Fills root with the row's widgets and stores them in TaskItemUI. Texts start empty and the
  // icon and badge have no sprite; only the layout is decided here.
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  RectTransform& rect = root.GetOrAddComponent<RectTransform>();
  rect.SetSizeDelta(kRowSize);
  // The list's items answer clicks as a whole; the row's own buttons lie above.
  AddImage(root, nullptr, Color::Clear());
  // The clear image draws nothing but gives this button a surface to hit across the row. The card
  // and its decorations refuse touches for the same reason.
  root.AddComponent<Button>();
  TaskItemUI& row = root.AddComponent<TaskItemUI>();
  SceneObject& card = AddStretched(engine, root, "card", 8);
  AddImage(card, look.rounded, theme::kBackground).raycastTarget = false;

  // The icon is centred in this square: 128 units inside 150 leaves a rim of 11 on each side.
  SceneObject& iconBack = AddAt(engine, card, "icon_back", {0, 0.5f}, {24, 0}, {150, 150});
  AddImage(iconBack, look.rounded, theme::kCard).raycastTarget = false;
  row.icon = &AddImage(AddAt(engine, iconBack, "icon", {0.5f, 0.5f}, {0, 0}, {128, 128}), nullptr,
                       Color::White());
  row.icon->raycastTarget = false;
  // The badge hangs on the icon's square, not the card, and its offset of 18 pushes it out past
  // the top right corner.
  row.taskType = &AddImage(AddAt(engine, iconBack, "badge", {1, 1}, {18, 18}, {64, 64}), nullptr,
                           Color::White());
  row.taskType->raycastTarget = false;

  row.desText = &Label(kit, card, "desc", "", {0, 1}, {200, -14}, {440, 108}, 38, theme::kInk, true,
                       TextAnchor::MiddleLeft);

  SceneObject& bar = AddAt(engine, card, "progress", {0, 0}, {200, 34}, {330, 26});
  AddImage(bar, look.pill, theme::kLine).raycastTarget = false;
  SceneObject& fill = AddStretched(engine, bar, "fill");
  // A plain fill: a rounded sprite would keep its ends at zero progress.
  Image& fillImage = AddImage(fill, nullptr, theme::kAccent);
  fillImage.raycastTarget = false;
  // The slider only displays progress: it is not interactable, so a drag on the bar cannot change
  // the value. It needs the fill object, so that is made first.
  Slider& slider = bar.AddComponent<Slider>();
  slider.fillRect = fill.GetComponent<RectTransform>();
  slider.SetInteractable(false);
  row.progressSlider = &slider;
  row.progressText = &Label(kit, card, "progress_text", "", {0, 0}, {545, 17}, {120, 60},
                            theme::kCaption, theme::kInkSoft, true, TextAnchor::MiddleLeft);

  // Go-ahead and collect share one place and size, and neither is hidden here. If both are active,
  // collect lies on top because it is added later.
  row.goAheadBtn =
      &WithSound(AddButton(engine, look, card, "go_ahead", {1, 0.5f}, {-24, 0}, {190, 110},
                           kit.Text("taskGo"), theme::kAccent, Color::White(), nullptr));
  row.getAwardBtn =
      &WithSound(AddButton(engine, look, card, "collect", {1, 0.5f}, {-24, 0}, {190, 110},
                           kit.Text("taskCollect"), theme::kGold, theme::kInk, nullptr));
  // This is the collect button's own rect, not a separate widget, so replacing that button means
  // setting this again.
  row.rewardAdButton = row.getAwardBtn->Object().GetComponent<RectTransform>();
  row.hintText = &Label(kit, card, "hint_amount", "", {1, 1}, {-40, -8}, {150, 40}, theme::kCaption,
                        theme::kAccent, true);
}

// Builds the shade, the card and the scrolling list. The component is added before its widgets
// exist, so its pointers are complete only when this function returns.
void BuildTaskPanel(const Kit& kit, SceneObject& root) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Shade(root);
  TaskPanel& panel = root.AddComponent<TaskPanel>();
  panel.rowTemplate = kRowTemplate;
  // As tall as the layer allows (landscape windows are short), at most 1420 units.
  SceneObject& card = AddCard(kit, root, "card", {0.5f, 0.5f}, {0, 0}, {960, 1420});
  // Both 1420s belong together: the card's starting height and its cap. With the default margin of
  // 30, shrinking begins once the parent is less than 1480 units tall.
  card.AddComponent<FitHeight>().maxHeight = 1420;
  Label(kit, card, "title", kit.Text("tasksTitle"), {0.5f, 1}, {0, -40}, {700, 90}, theme::kTitle,
        theme::kInk, true);
  Label(kit, card, "subtitle", kit.Text("tasksSubtitle"), {0.5f, 1}, {0, -128}, {860, 60},
        theme::kCaption, theme::kInkSoft);
  panel.closeBtn =
      &WithSound(AddButton(engine, look, card, "TaskPanelClose", {1, 1}, {-24, -24}, {100, 100}, "",
                           theme::kAccentSoft, theme::kAccent, nullptr, look.Icon(Icon::Close)));

  SceneObject& view = AddStretched(engine, card, "list_scroll");
  // The list keeps clear of its neighbours: 210 units below, where the collect-all button reaches
  // 50 + 130 = 180, and 190 above, where the subtitle ends at 128 + 60 = 188.
  view.GetComponent<RectTransform>()->SetOffsetMin({30, 210});
  view.GetComponent<RectTransform>()->SetOffsetMax({-30, -190});
  AddImage(view, nullptr, theme::kCard);
  // Cuts the rows off at the edge of the view, using the image on the same object as its shape.
  view.AddComponent<Mask>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.horizontal = false;
  SceneObject& content = AddRect(engine, view, "list");
  RectTransform& contentRect = *content.GetComponent<RectTransform>();
  // Anchored along the view's top edge with the pivot there too, so the list grows downwards and
  // its first row stays at the top. The zero width delta means as wide as the view.
  contentRect.SetAnchors({0, 1}, {1, 1});
  contentRect.SetPivot({0.5f, 1});
  contentRect.SetSizeDelta({0, 0});
  // The grid reports the height of its rows and the fitter below applies it to the content: five
  // rows need 5 * 210 + 4 * 6 = 1074 units, just over the 1020 the view has in a full-height card,
  // so the list scrolls.
  GridLayoutGroup& grid = content.AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = 1;
  grid.cellSize = kRowSize;
  grid.spacing = {0, 6};
  grid.childAlignment = TextAnchor::UpperCenter;
  content.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  scroll.content = &contentRect;
  panel.scrollList = &scroll;
  panel.listContent = &contentRect;

  Button& all = WithSound(AddButton(engine, look, card, "TaskCollectAll", {0.5f, 0}, {0, 50},
                                    {520, 130}, kit.Text("tasksCollectAll"), theme::kAccent,
                                    Color::White(), nullptr, look.Icon(Icon::Coin)));
  panel.oneKeyGetAwardBtn = &all;
  panel.rewardAdButton = all.Object().GetComponent<RectTransform>();
  panel.scoreText = &Label(kit, card, "collected_amount", "", {1, 0}, {-60, 80}, {180, 70},
                           theme::kButton, theme::kGold, true);
}

// A fixed-size card with two choices side by side: 360-unit buttons centred 195 either way leave a
// gap of 30 between them. The title is shifted 30 left so that its right end, at 730 of 860, stays
// short of the close button, which begins at 736.
void BuildTipsPanel(const Kit& kit, SceneObject& root) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Shade(root);
  TipsPanel& tips = root.AddComponent<TipsPanel>();
  SceneObject& card = AddCard(kit, root, "card", {0.5f, 0.5f}, {0, 0}, {860, 560});
  Label(kit, card, "title", kit.Text("tipsTitle"), {0.5f, 1}, {-30, -40}, {660, 100},
        theme::kButton + 6, theme::kInk, true);
  Label(kit, card, "message", kit.Text("tipsMessage"), {0.5f, 1}, {0, -150}, {740, 130},
        theme::kBody, theme::kInkSoft);
  tips.closeBtn =
      &WithSound(AddButton(engine, look, card, "TipsClose", {1, 1}, {-24, -24}, {100, 100}, "",
                           theme::kAccentSoft, theme::kAccent, nullptr, look.Icon(Icon::Close)));
  tips.addProgressBtn =
      &WithSound(AddButton(engine, look, card, "TipsAddProgress", {0.5f, 0}, {-195, 70}, {360, 130},
                           kit.Text("tipsOneStep"), theme::kAccentSoft, theme::kAccent, nullptr));
  tips.onekeyBtn = &WithSound(AddButton(engine, look, card, "TipsFinish", {0.5f, 0}, {195, 70},
                                        {360, 130}, kit.Text("tipsFinish"), theme::kAccent,
                                        Color::White(), nullptr, look.Icon(Icon::Done)));
}

void BuildAwardPanel(const Kit& kit, SceneObject& root) {
  Shade(root);
  AwardPanel& award = root.AddComponent<AwardPanel>();
  award.bgBtn = &root.AddComponent<Button>();
  root.SetName("AwardPanel");
  SceneObject& card = AddCard(kit, root, "card", {0.5f, 0.5f}, {0, 0}, {620, 460});
  // Touches on the card fall through to the root's button, so a tap anywhere on the panel counts
  // as a tap on bgBtn.
  card.GetComponent<Image>()->raycastTarget = false;
  AddIcon(kit, card, "coin", Icon::Coin, {0.5f, 1}, {0, -50}, 170);
  award.goldText = &Label(kit, card, "gold", "", {0.5f, 0}, {0, 140}, {500, 120}, theme::kDisplay,
                          theme::kInk, true);
  Label(kit, card, "label", kit.Text("awardCoins"), {0.5f, 0}, {0, 50}, {500, 70}, theme::kBody,
        theme::kInkSoft);
}

void RegisterTemplates(const Kit& kit) {
  Engine& engine = kit.engine;
  // The kit outlives the scene's builders only by copy: templates keep their own.
  Kit copy = kit;
  // Nothing is built at registration. Each builder runs when an object is made from its template,
  // possibly many times, so it must keep no state between runs.
  engine.RegisterTemplate(kRowTemplate, [copy](SceneObject& root) { BuildRow(copy, root); });
  engine.RegisterTemplate(TaskPanel::kTemplate,
                          [copy](SceneObject& root) { BuildTaskPanel(copy, root); });
  engine.RegisterTemplate(TipsPanel::kTemplate,
                          [copy](SceneObject& root) { BuildTipsPanel(copy, root); });
  engine.RegisterTemplate(AwardPanel::kTemplate,
                          [copy](SceneObject& root) { BuildAwardPanel(copy, root); });
}

}  // namespace

// Either input may be missing: without a panels layer Mainx keeps its own canvas name, and without
// a top bar there is no tasks button. Templates are registered first so that they are ready before
// anything can ask for a panel.
Mainx& BuildTasks(const Kit& kit, const TasksInputs& in) {
  Engine& engine = kit.engine;
  RegisterTemplates(kit);
  Engine::BuildScope build(engine);
  SceneObject& tasks = engine.CreateObject("tasks");
  Mainx& mainx = tasks.AddComponent<Mainx>();
  tasks.AddComponent<ClosePanelsOffHome>();
  if (in.panels) mainx.canvasName = in.panels->Name();
  // Task awards fly to their counters: coins one per unit, hints as hint icons.
  mainx.playFlyCoin = [](const std::string& currencyId, int amount, RectTransform* from) {
    // With no coin manager the flight is skipped. Currency ids other than these two have no flight
    // either.
    if (!CoinManager::Exists()) return;
    if (currencyId == "coins")
      CoinManager::Instance()->PlayFlyCoin(amount, from);
    else if (currencyId == "hints")
      CoinManager::Instance()->PlayFlyHints(amount, from);
  };

  // The tasks button in the top bar, where back sits on the other screens: the panel can always
  // come back from the home screen.
  if (in.topBar && in.topBar->bar) {
    // The button hangs in the top bar, not under the tasks object, so it may outlive Mainx and has
    // to test the reference on each tap.
    Ref<Mainx> self(&mainx);
    Button& button = WithSound(AddButton(
        engine, *kit.look, *in.topBar->bar, "tasks_button", {0, 0.5f}, {30, 0}, {130, 130}, "",
        theme::kAccentSoft, theme::kAccent,
        [self] {
          if (!self) return;
          // A second tap while the task panel is open must not stack another one over it, so the
          // open panels are compared with the template's name first.
          for (const std::string& open : self->OpenPanels())
            if (open == TaskPanel::kTemplate) return;
          TaskPanel::Show(self->GetEngine());
        },
        kit.look->Icon(Icon::Done)));
    // The button's anchor, offset and size match the back button's in BuildTopBar; change them
    // together.
    button.Object().AddComponent<HomeScreenOnly>();
  }
  return mainx;
}

}  // namespace tintaro::app
