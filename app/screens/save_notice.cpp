/*
 * Builds the banner for failed saves and gives its fade group, text and message to the notice
 * component it returns.
 */
#include "screens/save_notice.h"

#include "foundation/save_failure_notice.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/top_bar.h"
#include "ui_kit.h"

namespace tintaro::app {

SaveFailureNotice& BuildSaveFailureNotice(const Kit& kit, SceneObject& layer) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  // Just under the top bar, clear of the game screen's own message banner.
  SceneObject& banner =
      AddAt(engine, layer, "save_notice", {0.5f, 1}, {0, -kTopBarHeight - 95}, {980, 150});
  AddImage(banner, look.pill, theme::kAccent).raycastTarget = false;
  FadeGroup& group = banner.AddComponent<FadeGroup>();
  // The banner starts invisible, and neither its group nor its image takes taps, so the screens
  // beneath stay usable.
  group.SetAlpha(0);
  group.SetBlocksRaycasts(false);
  SceneObject& text = AddStretched(engine, banner, "text");
  // Insets of 40 on each side leave the text 900 of the banner's 980 width.
  text.GetComponent<RectTransform>()->SetOffsetMin({40, 0});
  text.GetComponent<RectTransform>()->SetOffsetMax({-40, 0});
  SaveFailureNotice& notice = banner.AddComponent<SaveFailureNotice>();
  notice.container = &group;
  notice.messageText = &AddText(text, "", look.regular, theme::kCaption, Color::White());
  notice.messageFormat = kit.Text("saveFailed");
  return notice;
}

}  // namespace tintaro::app
