#include "foundation/save_failure_notice.h"

#include "foundation/save_manager.h"
#include "foundation/ui_animation.h"
#include "platform/ui.h"

namespace tintaro {

void SaveFailureNotice::Start() {
  if (container) {
    container->SetAlpha(0);
    container->SetBlocksRaycasts(false);
  }
  SaveManager* saves = SaveManager::Instance();
  if (!saves) return;
  Ref<SaveFailureNotice> self(this);
  subscription_ = saves->OnSaveFailed.Add([self](const std::string& reason) {
    if (self) self->Show(reason);
  });
  subscribed_ = true;
}

void SaveFailureNotice::OnDestroy() {
  if (subscribed_ && SaveManager::Exists())
    SaveManager::Instance()->OnSaveFailed.Remove(subscription_);
  subscribed_ = false;
  UIComponent::OnDestroy();
}

void SaveFailureNotice::OnEnable() {
  UIComponent::OnEnable();
  if (pending_) {
    pending_ = false;
    Reveal();
  }
}

void SaveFailureNotice::Show(const std::string& reason) {
  std::string message = messageFormat;
  if (std::size_t at = message.find("{0}"); at != std::string::npos)
    message.replace(at, 3, ShortReason(reason));
  if (messageText) messageText->SetText(message);
  // A save can fail while the banner's layer is hidden (behind the splash): it shows when its
  // layer does, so the player still hears of it once.
  if (!IsActiveAndEnabled()) {
    pending_ = true;
    return;
  }
  Reveal();
}

void SaveFailureNotice::Reveal() {
  if (container) UIAnimation::Alpha(*container, 1, fadeSeconds).Play();
  ++shows_;
  StartRoutine(HideLater());
}

bool SaveFailureNotice::Shown() const {
  return container && container->Object().ActiveInHierarchy() && container->Alpha() > 0;
}

Routine SaveFailureNotice::HideLater() {
  const int show = shows_;
  co_await WaitForSeconds(showSeconds);
  // A later failure run keeps the banner up for its own full time.
  if (show == shows_ && container) UIAnimation::Alpha(*container, 0, fadeSeconds).Play();
}

std::string SaveFailureNotice::ShortReason(const std::string& reason) {
  const std::size_t cut = reason.rfind(": ");
  std::string tail = cut == std::string::npos ? reason : reason.substr(cut + 2);
  return tail.empty() ? reason : tail;
}

}  // namespace tintaro
