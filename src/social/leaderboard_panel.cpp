/*
 * Asks the backend for the top entries of one statistic and writes the answer into three labels:
 * status, rows and the player's own place. Refresh sends the request, and its callbacks clear
 * loading_ before they replace the texts.
 */
#include "social/leaderboard_panel.h"

#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "social/splash_x_screen.h"

namespace tintaro {

void LeaderboardPanel::OnShowing(const Payload&) {
  Refresh();
}

void LeaderboardPanel::Refresh() {
  if (!SplashXScreen::SignedIn()) {
    SetTexts(kSignedOutText, "", "");
    return;
  }
  BackendClient* backend = GetEngine().Services().backend.get();
  if (!backend) {
    SetTexts("There is no game backend to ask.", "", "");
    return;
  }
  // A call made while an answer is pending sends nothing. Both callbacks clear the flag, so a
  // retry works after success and failure alike.
  if (loading_) return;
  loading_ = true;
  SetTexts(kLoadingText, "", "");
  // The callbacks test this reference before touching the panel, because the answer can come
  // later. A failure is logged even if the panel is gone.
  Ref<LeaderboardPanel> self(this);
  backend->GetLeaderboard(
      statisticName, top,
      [self](const BackendLeaderboard& board) {
        if (!self) return;
        self->loading_ = false;
        self->Shown(board);
      },
      [self](const BackendError& error) {
        Log::Warning("[LeaderboardPanel] The leaderboard could not be read: " + error.Report());
        if (!self) return;
        self->loading_ = false;
        self->SetTexts("The leaderboard could not be loaded (" + error.errorMessage + ").", "", "");
      });
}

void LeaderboardPanel::Shown(const BackendLeaderboard& board) {
  std::string rows;
  for (const BackendLeaderboardEntry& entry : board.entries)
    rows += std::to_string(entry.rank) + ". " +
            (entry.username.empty() ? std::string("Player") : entry.username) + "  " +
            std::to_string(entry.value) + "\n";
  // The player's place comes from its own field, so it does not depend on being among the rows.
  std::string self = board.self ? "You: place " + std::to_string(board.self->rank) + " with " +
                                      std::to_string(board.self->value)
                                : std::string("You are not on the board yet.");
  // With rows to show, the empty status also removes the loading text.
  SetTexts(board.entries.empty() ? "Nobody is on the board yet." : "", rows, self);
}

void LeaderboardPanel::SetTexts(const std::string& status, const std::string& rows,
                                const std::string& self) {
  if (statusText) statusText->SetText(status);
  if (rowsText) rowsText->SetText(rows);
  if (selfText) selfText->SetText(self);
}

}  // namespace tintaro
