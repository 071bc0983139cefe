// Builders of the app's popups and the exit question. Each popup is a card in the app's look with
// a title and a visible way out (its close button, a tap on the shade, the back key). The caller
// registers the popups with the popup manager. Main thread only.
#pragma once

#include <string>

namespace tintaro {
class ConfirmationWindow;
class LeaderboardPanel;
class NotEnoughCurrencyPopup;
class PermissionsPopup;
class SceneObject;
class SelectLevelPopup;
class SettingsPopup;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

// "level_selected": the picture's category as its title, the preview framed whole, and the
// choices that fit the picture (continue, unlock with its price in coins, restart, delete); the
// card grows to the choices shown.
SelectLevelPopup& BuildLevelSelectedPopup(const Kit& kit, SceneObject& overlay);
// "settings": the music and sound switches, each reading on or off.
SettingsPopup& BuildSettingsPopup(const Kit& kit, SceneObject& overlay);
// "permissions": why a picture could not be saved.
PermissionsPopup& BuildPermissionsPopup(const Kit& kit, SceneObject& overlay);
// A currency's not-enough popup ("not_enough_coins", "not_enough_hints"): the texts come from the
// refused currency's settings when it opens; the offer row shows only when they offer a grant.
NotEnoughCurrencyPopup& BuildNotEnoughPopup(const Kit& kit, SceneObject& overlay,
                                            const std::string& currencyId);
// The exit question on the home screen's back key.
ConfirmationWindow& BuildExitQuestion(const Kit& kit, SceneObject& overlay);
// A yes/no question in the app's look, its answers labelled `yes` and `no`.
ConfirmationWindow& BuildQuestion(const Kit& kit, SceneObject& overlay, const std::string& name,
                                  const std::string& yes, const std::string& no);
inline constexpr const char* kLeaderboardPopupId = "leaderboard";
// "leaderboard": the game backend's best players of `statistic`, read when it opens.
LeaderboardPanel& BuildLeaderboardPopup(const Kit& kit, SceneObject& overlay,
                                        const std::string& statistic, int top);

}  // namespace tintaro::app
