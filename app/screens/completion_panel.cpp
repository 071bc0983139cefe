/*
 * Builds the panel as a transparent group holding a card with the awards, a replay row and the
 * share, save and done buttons, then hands the group and the award counters to the game screen.
 * Replay plays the active level's time-lapse over the picture. The save and share replay buttons
 * use one exporter and one shared record of who asked: a click sets the record and starts the job,
 * and a label on each button polls the exporter every frame. The job ends in a callback that
 * reports through the game screen if that still exists.
 */
#include "screens/completion_panel.h"

#include <filesystem>
#include <memory>
#include <string>

#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "coloring/native_plugin.h"
#include "coloring/picture_area.h"
#include "coloring/replay_exporter.h"
#include "coloring/replay_player.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_manager.h"
#include "platform/files.h"
#include "platform/native_share.h"
#include "platform/payload.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// "{0}" in `text` replaced by `value`.
std::string Format(const std::string& text, const std::string& value) {
  // Only the first "{0}" is replaced, 3 being its length; a text without one comes back unchanged.
  std::string out = text;
  if (std::size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
  return out;
}

// Which replay button started the running job.
enum class ReplayUse { Save, Share };

// A replay button's label: its progress while the replay it asked for is being written.
class ReplayProgressLabel : public Component {
 public:
  ReplayExporter* exporter = nullptr;
  Text* label = nullptr;
  std::string idleText, busyText;
  // Shared with the click handlers, which write it when they start a job; the label only reads it.
  std::shared_ptr<const ReplayUse> running;
  ReplayUse use = ReplayUse::Save;

 protected:
  void LateUpdate() override {
    if (!exporter || !label) return;
    // Both labels watch the same exporter, so Busy alone cannot tell whose job it is. While a
    // share is being written, *running is Share and the save label keeps its idle text. With no
    // shared record, any running job counts as this button's own.
    const bool mine = exporter->Busy() && (!running || *running == use);
    // The cast drops the fraction: a progress of 0.428 shows as 42, and 100 appears only once the
    // progress reaches 1.
    const std::string text =
        mine ? Format(busyText, std::to_string(static_cast<int>(exporter->Progress() * 100)))
             : idleText;
    // Runs every frame, so the text is set only when it differs.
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
  // The object stays active while it is transparent, so the alpha alone is not enough: the next
  // two settings keep the unseen buttons from reacting and let touches through to what lies
  // beneath.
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
  // Stands in until the game screen writes the amount; the label is handed to it as
  // awardedCoinsAmountText below.
  coins.amount->SetText("+0");
  Counter hint = AddCounter(kit, awards, "awarded_hint", Icon::Hint, theme::kAccent, {1, 0.5f},
                            {-40, 0}, {380, 90});
  hint.amount->SetText(kit.Text("awardedHint"));

  // The time-lapse: played over the picture, or saved as an animation into the gallery folder.
  SceneObject& replayView = AddStretched(engine, pictureArea, "replay_view");
  ReplayPlayer& player = replayView.AddComponent<ReplayPlayer>();
  player.pictureArea = pictureArea.GetComponent<PictureArea>();
  // The view covers the whole picture area, so until a replay plays it must be invisible and leave
  // touches to the picture.
  player.CG().SetAlpha(0);
  player.CG().SetBlocksRaycasts(false);
  ReplayExporter& exporter = complete.AddComponent<ReplayExporter>();
  SceneObject& replayRow = AddAt(engine, card, "replay_buttons", {0.5f, 1}, {0, -286}, {940, 100});
  Ref<ReplayPlayer> playerRef(&player);
  Button& replay =
      WithSound(AddButton(engine, look, replayRow, "replay_button", {0, 0.5f}, {0, 0}, {300, 100},
                          kit.Text("replay"), theme::kAccentSoft, theme::kAccent, [playerRef] {
                            // Looked up at each click rather than at build time, so the replay is
                            // of the level active then. With no game manager or no active level
                            // the click does nothing.
                            LevelData* level = GameManager::Exists()
                                                   ? GameManager::Instance()->ActiveLevelData()
                                                   : nullptr;
                            if (playerRef && level) playerRef->Play(*level);
                          }));
  if (Text* label = replay.Object().GetComponentInChildren<Text>(true))
    label->SetFontSize(theme::kBody);
  // One value held by both labels and both click handlers, living as long as the last of them. The
  // starting Save has no effect, as the labels look at it only while the exporter is busy.
  auto running = std::make_shared<ReplayUse>(ReplayUse::Save);
  // Three to a row: their labels go without icons, in the body size, to fit.
  auto replayButton = [&](const char* name, Vec2 anchor, const char* label, const char* busy,
                          ReplayUse use) -> Button& {
    Button& button =
        WithSound(AddButton(engine, look, replayRow, name, anchor, {0, 0}, {300, 100},
                            kit.Text(label), theme::kAccentSoft, theme::kAccent, nullptr));
    ReplayProgressLabel& progress = button.Object().AddComponent<ReplayProgressLabel>();
    progress.exporter = &exporter;
    progress.label = button.Object().GetComponentInChildren<Text>(true);
    if (progress.label) progress.label->SetFontSize(theme::kBody);
    progress.idleText = kit.Text(label);
    progress.busyText = kit.Text(busy);
    progress.running = running;
    progress.use = use;
    return button;
  };
  Button& saveReplay = replayButton("save_replay_button", {0.5f, 0.5f}, "saveReplay",
                                    "savingReplay", ReplayUse::Save);
  Button& shareReplay = replayButton("share_replay_button", {1, 0.5f}, "shareReplay",
                                     "sharingReplay", ReplayUse::Share);
  // An export can finish after the panel or the screen is gone, so the handlers hold Refs and test
  // them before use.
  Ref<ReplayExporter> exporterRef(&exporter);
  Ref<GameScreen> screenRef(&screen);
  const std::string saved = kit.Text("replaySaved"), failed = kit.Text("replayFailed");
  saveReplay.onClick += [exporterRef, screenRef, saved, failed, running] {
    LevelData* level = GameManager::Exists() ? GameManager::Instance()->ActiveLevelData() : nullptr;
    // One exporter serves both buttons, so a click during a job is ignored. The test must come
    // before *running is written, or the progress of the job under way would jump to the other
    // button's label.
    if (!exporterRef || !level || exporterRef->Busy()) return;
    *running = ReplayUse::Save;
    exporterRef->Start(*level, [screenRef, saved, failed](const std::filesystem::path& file,
                                                          const std::string& error) {
      // An empty path means the export failed, and the error goes into the message. Otherwise only
      // the folder and the file name are shown: /data/gallery/cat.webp reads gallery/cat.webp.
      if (GameScreen* game = screenRef.Get())
        game->ShowNotification(
            file.empty()
                ? Format(failed, error)
                : Format(saved, (file.parent_path().filename() / file.filename()).string()));
    });
  };
  // The animation is written to the cache folder and handed to the share bridge like the still.
  const std::string notShared = kit.Text("replayNotShared");
  shareReplay.onClick += [exporterRef, screenRef, notShared, running] {
    LevelData* level = GameManager::Exists() ? GameManager::Instance()->ActiveLevelData() : nullptr;
    if (!exporterRef || !level || exporterRef->Busy()) return;
    *running = ReplayUse::Share;
    // The path depends only on the level's id, so sharing the same level again names the same
    // file.
    const std::filesystem::path file =
        files::CacheFolder() / "replays" / (SafeFileName(level->Id(), "picture") + " replay.webp");
    // With an error_code a file system failure does not throw out of the click handler.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    exporterRef->Start(
        *level,
        [screenRef, notShared](const std::filesystem::path& written, const std::string& error) {
          GameScreen* game = screenRef.Get();
          if (!game) return;
          if (written.empty()) {
            game->ShowNotification(Format(notShared, error));
            return;
          }
          Services& services = game->GetEngine().Services();
          // The outcome is read afterwards through LastProblem, so the two calls must stay in this
          // order.
          NativePlugin::ShareToOther(services, written.string());
          // A share that reached nothing says so, as the still's share does.
          const std::string problem = NativePlugin::LastProblem(services);
          // The payload holds std::any values, so the literals are wrapped in std::string: a bare
          // literal would be stored as a const char* and not match a reader that asks for a
          // std::string.
          if (!problem.empty())
            if (PopupManager* popups = PopupManager::Instance())
              popups->Show("permissions", Payload{std::string("Storage"), problem,
                                                  std::string("Replay not shared")});
        },
        file);
  };

  SceneObject& shareButtons = AddAt(engine, card, "share_buttons", {0.5f, 0}, {0, 30}, {940, 120});
  // This handler and the save button's hold the screen by plain reference, so the screen must live
  // as long as the buttons.
  WithSound(AddButton(
      engine, look, shareButtons, "share_button", {0, 0.5f}, {0, 0}, {300, 120}, kit.Text("share"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnShareOtherButtonClicked(); },
      look.Icon(Icon::Share)));
  WithSound(AddButton(
      engine, look, shareButtons, "save_button", {0.5f, 0.5f}, {0, 0}, {300, 120}, kit.Text("save"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnSaveToDevice(); },
      look.Icon(Icon::Save)));
  // A child of the card and not of share_buttons, so switching that container off leaves Done in
  // place. The row is 940 wide on a card of 1010, which leaves a margin of 35 at each side, hence
  // the -35.
  WithSound(AddButton(
      engine, look, card, "done_button", {1, 0}, {-35, 45}, {300, 120}, kit.Text("done"),
      theme::kAccent, Color::White(),
      [] {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Home();
      },
      look.Icon(Icon::Done)));
  // The screen reaches the panel through these fields. The flights of the awards also start from
  // the two award containers set here; with a container left null, that award does not fly.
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
