/*
 * Hands the configured address to the engine's URL service; an empty one is logged and reported as
 * false.
 */
#include "economy/app_tools_manager.h"

#include "platform/log.h"
#include "platform/services.h"

namespace tintaro {

bool AppToolsManager::OpenPrivacyPolicy() {
  if (privacyPolicyUrl.empty()) {
    Log::Warning("[AppToolsManager] No privacy policy address is set.");
    return false;
  }
  return GetEngine().Services().OpenUrl(privacyPolicyUrl);
}

}  // namespace tintaro
