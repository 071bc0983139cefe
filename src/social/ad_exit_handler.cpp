#include "social/ad_exit_handler.h"

#include "foundation/confirmation_window.h"
#include "foundation/save_manager.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

void AdExitHandler::Update() {
  UISystem* ui = GetEngine().Services().ui.get();
  // A question already shown keeps its answer; a second press does not ask again.
  if (listenToBackKey && ui && ui->Input().GetKeyDown(kBackKey) &&
      !(confirmationWindow && confirmationWindow->IsShown()))
    OnBackPressed("back");
}

void AdExitHandler::OnBackPressed(const std::string&) {
  Log::Info("接收到返回键事件，显示退出确认框");
  if (!confirmationWindow) return;
  Ref<AdExitHandler> self(this);
  confirmationWindow->Show(
      kQuitQuestion,
      [self] {
        if (self) self->OnClickLogout();
      },
      [self] {
        if (self) self->OnCancelExit();
      });
}

void AdExitHandler::OnClickLogout() {
  // This platform has no activity to finish: the app quits, writing its saves on the way.
  if (SaveManager::Exists()) SaveManager::Instance()->Save();
  GetEngine().Quit();
}

void AdExitHandler::OnCancelExit() {
  Log::Info("用户取消退出！");
  if (confirmationWindow) confirmationWindow->Hide();
}

void AdExitHandler::OnAdClosed() {
  Log::Info("广告关闭，开始恢复应用操作");
  StartRoutine(ResumeAfterAd());
}

Routine AdExitHandler::ResumeAfterAd() {
  co_await WaitForSeconds(0.1);
  Log::Info("非安卓平台的恢复操作");
}

void AdExitHandler::HandleAdExit() {
  Log::Info("广告关闭后，模拟按返回键恢复应用");
  Log::Info("非安卓平台上处理广告关闭恢复逻辑");
}

}  // namespace tintaro
