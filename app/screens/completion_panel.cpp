#include "screens/completion_panel.h"

#include <filesystem>
#include <string>

#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/picture_area.h"
#include "coloring/replay_exporter.h"
#include "coloring/replay_player.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// "{0}" in `text` replaced by `value`.
std::string Format(const std::string& text, const std::string& value) {
  std::string out = text;
  if (std::size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
  return out;
}

// The save-replay button's label: its progress while a replay is being written.
class ReplayProgressLabel : public Component {
 public:
  ReplayExporter* exporter = nullptr;
  Text* label = nullptr;
  std::string idleText, busyText;

 protected:
  void LateUpdate() override {
    if (!exporter || !label) return;
    const std::string text =
        exporter->Busy()
            ? Format(busyText, std::to_string(static_cast<int>(exporter->Progress() * 100)))
            : idleText;
    if (label->GetText() != text) label->SetText(text);
  }
};

}  // namespace

CompletionPanel BuildCompletionPanel(const Kit& kit, SceneObject& parent, GameScreen& screen,
                                     SceneObject& pictureArea) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& complete = AddStretched(engine, parent, "level_complete_ui");
  FadeGroup& group = complete.AddComponent<FadeGroup>();
  group.SetAlpha(0);
  group.SetInteractable(false);
  group.SetBlocksRaycasts(false);
  // Placed by the game screen's layout (under the picture in portrait, beside it in landscape).
  SceneObject& card = AddCard(kit, complete, "panel", {0.5f, 0}, {0, 30}, {1010, 560});
  SceneObject& title = AddAt(engine, card, "title", {0.5f, 1}, {0, -28}, {900, 90});
  AddText(title, kit.Text("completedTitle"), look.bold, theme::kTitle, theme::kAccent);
  SceneObject& message = AddAt(engine, card, "message", {0.5f, 1}, {0, -112}, {900, 60});
  AddText(message, kit.Text("completedMessage"), look.regular, theme::kBody, theme::kInkSoft);

  SceneObject& awards = AddAt(engine, card, "awards", {0.5f, 1}, {0, -180}, {900, 90});
  Counter coins = AddCounter(kit, awards, "awarded_coins", Icon::Coin, Color::White(), {0, 0.5f},
                             {40, 0}, {380, 90});
  coins.amount->SetText("+0");
  Counter hint = AddCounter(kit, awards, "awarded_hint", Icon::Hint, theme::kAccent, {1, 0.5f},
                            {-40, 0}, {380, 90});
  hint.amount->SetText(kit.Text("awardedHint"));

  // The time-lapse: played over the picture, or saved as an animation into the gallery folder.
  SceneObject& replayView = AddStretched(engine, pictureArea, "replay_view");
  ReplayPlayer& player = replayView.AddComponent<ReplayPlayer>();
  player.pictureArea = pictureArea.GetComponent<PictureArea>();
  player.CG().SetAlpha(0);
  player.CG().SetBlocksRaycasts(false);
  ReplayExporter& exporter = complete.AddComponent<ReplayExporter>();
  SceneObject& replayRow = AddAt(engine, card, "replay_buttons", {0.5f, 1}, {0, -286}, {940, 100});
  Ref<ReplayPlayer> playerRef(&player);
  WithSound(AddButton(engine, look, replayRow, "replay_button", {0, 0.5f}, {0, 0}, {455, 100},
                      kit.Text("replay"), theme::kAccentSoft, theme::kAccent, [playerRef] {
                        LevelData* level = GameManager::Exists()
                                               ? GameManager::Instance()->ActiveLevelData()
                                               : nullptr;
                        if (playerRef && level) playerRef->Play(*level);
                      }));
  Button& saveReplay = WithSound(AddButton(
      engine, look, replayRow, "save_replay_button", {1, 0.5f}, {0, 0}, {455, 100},
      kit.Text("saveReplay"), theme::kAccentSoft, theme::kAccent, nullptr, look.Icon(Icon::Save)));
  ReplayProgressLabel& progress = saveReplay.Object().AddComponent<ReplayProgressLabel>();
  progress.exporter = &exporter;
  progress.label = saveReplay.Object().GetComponentInChildren<Text>(true);
  progress.idleText = kit.Text("saveReplay");
  progress.busyText = kit.Text("savingReplay");
  Ref<ReplayExporter> exporterRef(&exporter);
  Ref<GameScreen> screenRef(&screen);
  const std::string saved = kit.Text("replaySaved"), failed = kit.Text("replayFailed");
  saveReplay.onClick += [exporterRef, screenRef, saved, failed] {
    LevelData* level = GameManager::Exists() ? GameManager::Instance()->ActiveLevelData() : nullptr;
    if (!exporterRef || !level) return;
    exporterRef->Start(*level, [screenRef, saved, failed](const std::filesystem::path& file,
                                                          const std::string& error) {
      if (GameScreen* game = screenRef.Get())
        game->ShowNotification(
            file.empty()
                ? Format(failed, error)
                : Format(saved, (file.parent_path().filename() / file.filename()).string()));
    });
  };

  SceneObject& shareButtons = AddAt(engine, card, "share_buttons", {0.5f, 0}, {0, 30}, {940, 120});
  WithSound(AddButton(
      engine, look, shareButtons, "share_button", {0, 0.5f}, {0, 0}, {300, 120}, kit.Text("share"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnShareOtherButtonClicked(); },
      look.Icon(Icon::Share)));
  WithSound(AddButton(
      engine, look, shareButtons, "save_button", {0.5f, 0.5f}, {0, 0}, {300, 120}, kit.Text("save"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnSaveToDevice(); },
      look.Icon(Icon::Save)));
  WithSound(AddButton(
      engine, look, card, "done_button", {1, 0}, {-35, 45}, {300, 120}, kit.Text("done"),
      theme::kAccent, Color::White(),
      [] {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Home();
      },
      look.Icon(Icon::Done)));
  screen.levelCompleteUI = &group;
  screen.awardedCoinsTextContainer = coins.object;
  screen.awardedCoinsAmountText = coins.amount;
  screen.awardedHintTextContainer = hint.object;
  screen.shareButtonsContainer = &shareButtons;
  CompletionPanel out;
  out.group = &group;
  out.replayPlayer = &player;
  out.replayExporter = &exporter;
  return out;
}

}  // namespace tintaro::app
