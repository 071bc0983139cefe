// The share panel: the promotional picture, the shares to messaging and social apps, the invite
// through the system's chooser, the screenshot share, a "tell a friend" message and the social
// page. A completed share pays 30 coins that fly to the top bar. It sits with the panels above the
// screens (below the top bar, so the coins' flight shows) and closes when the player leaves home.
// Main thread only.
#pragma once

#include <string>

#include "foundation/ui_component.h"

namespace tintaro {
class ClickHandler;
class OpenFacebookButton;
class SceneObject;
class ShareTest;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

class SharePanel : public UIComponent {
 public:
  ClickHandler* handler = nullptr;
  ShareTest* tellAFriend = nullptr;
  OpenFacebookButton* socialPage = nullptr;

  void Open();
  // `immediate`: gone at once (before a screenshot of the screen beneath).
  void Close(bool immediate = false);
  bool IsOpen() const { return open_; }

 protected:
  void Start() override;

 private:
  bool open_ = false;
};

struct ShareSettings {
  std::string storeHost;
  std::string packageId;
  std::string promoImageUrl;  // resolved: http(s) or a file path
  std::string facebookUrl;
};

SharePanel& BuildSharePanel(const Kit& kit, SceneObject& panels, const ShareSettings& settings);

}  // namespace tintaro::app
