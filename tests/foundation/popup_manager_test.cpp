/*
 * Drives a popup manager through real scene objects: two recording popups, one fading and one
 * zooming, and a permissions popup, registered under string ids. Tests open popups through the
 * manager, move time on in steps, and compare popup state, alpha, scale, the list of active popups
 * and what the closing callback received. The recording popups note each opening and closing, so a
 * test can tell an ignored request from an accepted one.
 */
#include "foundation/popup_manager.h"

#include <gtest/gtest.h>

#include "foundation/permissions_popup.h"
#include "foundation/ui_animation.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

// Overrides the two hooks a popup runs when it opens and closes, so that tests can count accepted
// openings and see each cancelled flag in order.
class RecordingPopup : public Popup {
 public:
  std::vector<std::string> shownWith;
  std::vector<bool> hidden;

 protected:
  void OnShowing(const Payload& inData) override {
    // PayloadGet gives null when entry 0 is absent. An opening with an empty payload is therefore
    // still recorded, as "", and the size of shownWith counts openings.
    const auto* text = PayloadGet<std::string>(inData, 0);
    shownWith.push_back(text ? *text : "");
  }
  void OnHiding(bool cancelled) override {
    hidden.push_back(cancelled);
    Popup::OnHiding(cancelled);
  }
};

struct Closing {
  int calls = 0;
  bool cancelled = false;
  Payload outData;
  Popup::PopupClosed Callback() {
    // The lambda captures this, so a Closing must outlive any popup holding its callback and must
    // not move meanwhile. The payload is copied for checks made after the call.
    return [this](bool c, const Payload& data) {
      ++calls;
      cancelled = c;
      outData = data;
    };
  }
};

class PopupManagerTest : public SceneTest {
 protected:
  PopupManagerTest() {
    // The ids that start-up logs are filled in after the manager component is added. Start-up must
    // not run before then, so the whole scene is built inside this scope.
    Engine::BuildScope build(engine);
    SceneObject& canvas = Create("canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    fade = &AddPopup<RecordingPopup>("fade_popup", canvas);
    zoom = &AddPopup<RecordingPopup>("zoom_popup", canvas);
    zoom->animType = Popup::AnimType::Zoom;
    // A linear curve makes the expected scale equal the elapsed share of the duration: 0.25 s of
    // 0.5 s gives 0.5.
    zoom->animCurve = AnimationCurve::Linear(0, 0, 1, 1);
    SceneObject& body = Create("body", &zoom->Object());
    zoom->animContainer = &body.AddComponent<RectTransform>();
    permissions = &AddPopup<PermissionsPopup>("permissions", canvas);
    permissions->messageText = &Create("message", &permissions->Object()).AddComponent<Text>();
    manager = &Create("popups").AddComponent<PopupManager>();
    manager->popupInfos = {{"fade", fade}, {"zoom", zoom}, {"permissions", permissions}};
  }
  ~PopupManagerTest() override { engine.Shutdown(); }

  template <typename T>
  T& AddPopup(const std::string& name, SceneObject& canvas) {
    SceneObject& object = Create(name, &canvas);
    object.AddComponent<RectTransform>();
    T& popup = object.AddComponent<T>();
    popup.animDuration = 0.5f;
    return popup;
  }

  // Member initialisers run before the constructor body, so the UI system exists before the canvas
  // is created.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  RecordingPopup* fade = nullptr;
  RecordingPopup* zoom = nullptr;
  PermissionsPopup* permissions = nullptr;
  PopupManager* manager = nullptr;
};

TEST_F(PopupManagerTest, StartUpHidesAndListsEveryPopup) {
  EXPECT_EQ(log.Texts(LogLevel::Info),
            (std::vector<std::string>{"Registered Popups:", "Popup ID: fade", "Popup ID: zoom",
                                      "Popup ID: permissions"}));
  for (Popup* popup :
       {static_cast<Popup*>(fade), static_cast<Popup*>(zoom), static_cast<Popup*>(permissions)}) {
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_EQ(popup->CG().Alpha(), 0);
    EXPECT_EQ(popup->GetState(), Popup::State::Hidden);
  }
  // An unknown id is logged as an error. The callback is dropped without a call and nothing joins
  // the active list.
  manager->Show("missing", {}, [](bool, const Payload&) { FAIL() << "never called"; });
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"[PopupController] Popup with id missing does not exist"});
  EXPECT_TRUE(manager->activePopups.empty());
}

TEST_F(PopupManagerTest, FadePopupOpensAndClosesWithItsResult) {
  Closing closing;
  manager->Show("fade", {std::string("level-3")}, closing.Callback());
  EXPECT_EQ(fade->GetState(), Popup::State::Showing);
  EXPECT_TRUE(fade->Object().ActiveSelf());
  EXPECT_EQ(fade->CG().Alpha(), 0);
  EXPECT_EQ(fade->shownWith, std::vector<std::string>{"level-3"});
  Step(1, 0.25);
  EXPECT_FLOAT_EQ(fade->CG().Alpha(), 0.5f);
  Step(1, 0.25);
  EXPECT_EQ(fade->GetState(), Popup::State::Shown);
  EXPECT_EQ(fade->CG().Alpha(), 1);

  // The action string arrives as the only payload entry, and this way of closing does not count as
  // cancelled.
  fade->HideWithAction("restart");
  EXPECT_EQ(closing.calls, 1);  // at once, before the fade
  EXPECT_FALSE(closing.cancelled);
  ASSERT_EQ(closing.outData.size(), 1u);
  EXPECT_EQ(*PayloadGet<std::string>(closing.outData, 0), "restart");
  EXPECT_EQ(fade->GetState(), Popup::State::Hidding);
  EXPECT_TRUE(manager->activePopups.empty());  // leaves the list when closing starts
  fade->Hide(true);                            // closing already: ignored
  EXPECT_EQ(closing.calls, 1);
  Step(2, 0.25);
  EXPECT_EQ(fade->GetState(), Popup::State::Hidden);
  EXPECT_FALSE(fade->Object().ActiveSelf());
  // One entry shows that the second Hide(true) never reached the hook.
  EXPECT_EQ(fade->hidden, std::vector<bool>{false});
}

TEST_F(PopupManagerTest, OnlyAHiddenPopupOpensAndTheFirstCallbackStays) {
  Closing first, second;
  manager->Show("fade", {}, first.Callback());
  manager->Show("fade", {std::string("again")}, second.Callback());
  EXPECT_EQ(manager->activePopups.size(), 1u);
  EXPECT_EQ(fade->shownWith.size(), 1u);
  fade->Hide(true);
  EXPECT_EQ(first.calls, 1);
  EXPECT_TRUE(first.cancelled);
  EXPECT_TRUE(first.outData.empty());
  EXPECT_EQ(second.calls, 0);

  // Opened without a callback, it closes without calling anything (the old one is gone).
  Step(3, 0.25);
  // The 0.75 s that passed since Hide outlast the 0.5 s fade, so the popup is Hidden again and
  // accepts a new opening.
  EXPECT_TRUE(fade->Show());
  fade->Hide(false);
  EXPECT_EQ(first.calls, 1);
}

TEST_F(PopupManagerTest, BackKeyCloseActsOnTheNewestPopupOnly) {
  EXPECT_FALSE(manager->CloseActivePopup());
  Closing fadeClosing, zoomClosing;
  manager->Show("fade", {}, fadeClosing.Callback());
  manager->Show("zoom", {}, zoomClosing.Callback());
  EXPECT_EQ(manager->activePopups, (std::vector<Popup*>{fade, zoom}));
  // True means a popup was open, not that it closed. False comes back when the active list is
  // empty.
  EXPECT_TRUE(manager->CloseActivePopup());  // the zoom popup does not allow it
  EXPECT_EQ(zoomClosing.calls, 0);
  EXPECT_EQ(manager->activePopups.size(), 2u);
  zoom->canAndroidBackClosePopup = true;
  EXPECT_TRUE(manager->CloseActivePopup());
  EXPECT_EQ(zoomClosing.calls, 1);
  EXPECT_TRUE(zoomClosing.cancelled);
  EXPECT_EQ(fadeClosing.calls, 0);
  EXPECT_EQ(manager->activePopups, std::vector<Popup*>{fade});
}

TEST_F(PopupManagerTest, ClosingAZoomWhileItOpensCutsTheOpeningShort) {
  Closing closing;
  manager->Show("zoom", {}, closing.Callback());
  RectTransform& body = *zoom->animContainer;
  EXPECT_EQ(body.LocalScale().x, 0);
  Step(1, 0.25);
  EXPECT_FLOAT_EQ(body.LocalScale().y, 0.5f);
  // The alpha of a zoom popup does not grow evenly: 0.875 is 1 - 0.5^3 at half time, where the
  // fade popup has 0.5.
  EXPECT_FLOAT_EQ(zoom->CG().Alpha(), 0.875f);
  zoom->Hide(false, {42});
  EXPECT_EQ(closing.calls, 1);
  EXPECT_EQ(*PayloadGet<int>(closing.outData, 0), 42);
  EXPECT_EQ(zoom->CG().Alpha(), 1);  // the fade-out starts from 1
  Step(1, 0.25);
  EXPECT_FLOAT_EQ(body.LocalScale().y, 0.5f);  // the scale stays where it was
  EXPECT_NE(zoom->GetState(), Popup::State::Shown);
  Step(1, 0.25);
  EXPECT_EQ(zoom->GetState(), Popup::State::Hidden);
  EXPECT_EQ(zoom->CG().Alpha(), 0);
  // One more second, twice the duration, gives a leftover opening animation time to finish and
  // wrongly set the state to Shown.
  Step(4, 0.25);
  EXPECT_EQ(zoom->GetState(), Popup::State::Hidden);  // no opening callback came late
}

TEST_F(PopupManagerTest, PermissionsPopupNamesThePermission) {
  manager->Show("permissions", {std::string("Storage")});
  EXPECT_EQ(permissions->messageText->GetText(),
            "The required permission has not been granted to this application.\n\nPlease open "
            "your device settings and give this application the required Storage permission. "
            "Thank you!");
}

}  // namespace
}  // namespace tintaro
