/*
 * Passes the configured address to the platform and reports a refusal as a warning and false.
 */
#include "social/open_facebook_button.h"

#include "platform/log.h"
#include "platform/services.h"

namespace tintaro {

bool OpenFacebookButton::OpenFacebook() {
  if (GetEngine().Services().OpenUrl(facebookUrl)) return true;
  Log::Warning("[OpenFacebookButton] The page " + facebookUrl + " could not be opened.");
  return false;
}

}  // namespace tintaro
