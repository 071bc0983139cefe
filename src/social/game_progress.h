// The game's progress as a sync document, and a document merged from the player's other devices
// brought back into the game without losing anything done here. Reads and changes the scene's
// game manager and currency manager. Main thread only.
#pragma once

#include <optional>

#include "social/progress_sync.h"

namespace tintaro {

class CurrencyManager;
class GameManager;

// For each level with progress, unlocked or with hints spent: its coloured regions, completed,
// unlocked and hints used; the device's earned and spent totals and the awards paid; My Works in
// the order the levels were first played.
SyncDocument CaptureGameProgress(GameManager& game, CurrencyManager& currencies);

// Merges `remote` with the game's own progress and takes the result: regions only added, flags
// only set, a level completed or awarded anywhere never pays its award here again, balances set to
// the merged ones (the starting amount, every device's totals and the awards).
void ApplyGameProgress(const SyncDocument& remote, GameManager& game, CurrencyManager& currencies);

}  // namespace tintaro
