// The leaderboard panel: the game backend's best players of one statistic, read each time the
// panel opens; signed-out players are refused without asking the backend. The backend client is
// the engine's service. Main thread only.
#pragma once

#include <string>

#include "foundation/popup.h"
#include "platform/backend.h"

namespace tintaro {

class Text;

class LeaderboardPanel : public Popup {
 public:
  static constexpr const char* kSignedOutText = "Sign in to see the leaderboard.";
  static constexpr const char* kLoadingText = "Loading...";

  // Authored.
  std::string statisticName = "HightScore";
  int top = 10;
  Text* statusText = nullptr;
  Text* rowsText = nullptr;  // one line per player: "rank. name value"
  Text* selfText = nullptr;  // the player's own place

  // Reads the leaderboard again (the retry of a failed read).
  void Refresh();
  bool Loading() const { return loading_; }

 protected:
  void OnShowing(const Payload& inData) override;

 private:
  void Shown(const BackendLeaderboard& board);
  void SetTexts(const std::string& status, const std::string& rows, const std::string& self);

  bool loading_ = false;
};

}  // namespace tintaro
