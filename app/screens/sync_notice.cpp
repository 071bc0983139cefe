/*
 * Shows a banner with the last progress-sync error and lets the player retry or put it off. Update
 * polls the sync status on each frame and derives the banner's visibility from it, while the
 * buttons change dismissed_, the text of the error that was put off.
 */
#include "screens/sync_notice.h"

#include "platform/progress_sync.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "screens/top_bar.h"
#include "ui_kit.h"

namespace tintaro::app {

bool SyncNotice::Shown() const {
  return banner && banner->ActiveSelf();
}

void SyncNotice::Retry() {
  // Forgets the dismissal, so the same error shows again if the retry fails with it.
  dismissed_.clear();
  GetEngine().Services().ProgressSync().Retry();
}

void SyncNotice::Later() {
  dismissed_ = GetEngine().Services().ProgressSync().Status().lastError;
  if (banner) banner->SetActive(false);
}

void SyncNotice::Update() {
  if (!banner) return;
  const std::string error = GetEngine().Services().ProgressSync().Status().lastError;
  // A dismissal lasts as long as the error stays the same. After "A" is put off and the status
  // goes empty, dismissed_ is cleared, so a later "A" shows again.
  if (error != dismissed_) dismissed_.clear();
  const bool show = !error.empty() && error != dismissed_;
  if (show && messageText && messageText->GetText() != error) messageText->SetText(error);
  if (banner->ActiveSelf() != show) banner->SetActive(show);
}

SyncNotice& BuildSyncNotice(const Kit& kit, SceneObject& layer) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  // The component sits on a holder beside the banner, so it keeps polling while the banner is
  // inactive.
  SceneObject& holder = AddRect(engine, layer, "sync_notice_holder");
  SyncNotice& notice = holder.AddComponent<SyncNotice>();
  // Below the save notice's place, so both can show at once.
  SceneObject& banner =
      AddAt(engine, layer, "sync_notice", {0.5f, 1}, {0, -kTopBarHeight - 260}, {980, 190});
  AddImage(banner, look.rounded, theme::kInk);
  SceneObject& text = AddStretched(engine, banner, "text", 18);
  // Keeps 250 free on the right for the buttons: 210 wide, 20 from the edge, 20 from the text.
  text.GetComponent<RectTransform>()->SetOffsetMax({-250, -18});
  notice.messageText =
      &AddText(text, "", look.regular, theme::kCaption, Color::White(), TextAnchor::MiddleLeft);
  Ref<SyncNotice> self(&notice);
  AddButton(engine, look, banner, "sync_retry", {1, 1}, {-20, -16}, {210, 76}, kit.Text("retry"),
            theme::kAccent, Color::White(), [self] {
              if (self) self->Retry();
            });
  AddButton(engine, look, banner, "sync_later", {1, 0}, {-20, 16}, {210, 76}, kit.Text("later"),
            theme::kInk, theme::kGold, [self] {
              if (self) self->Later();
            });
  banner.SetActive(false);
  notice.banner = &banner;
  return notice;
}

}  // namespace tintaro::app
