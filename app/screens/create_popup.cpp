/*
 * A popup that turns a picture file into a level through a PictureImport it does not own. A path
 * arrives by typing, by the create button or in the payload when the popup is shown, and each way
 * leads to CreateFromField, which starts the import. Update then polls the import every frame, and
 * Refresh makes the widgets match its state. When the import is done, the card hides itself and
 * passes the new level's id to onCreated. The builder lays out the rows and connects the inputs.
 */
#include "screens/create_popup.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/picture_import.h"
#include "ui_kit.h"

namespace tintaro::app {

namespace {
// On a card 900 wide this leaves a margin of 60 at each side.
constexpr float kRowWidth = 780;
}  // namespace

// Pressing the button can also end the field's edit, so this may be called twice in a row; the
// Busy test drops the second call.
void CreatePicturePopup::CreateFromField() {
  if (!import || !pathField || import->Busy()) return;
  // The field also ends its edit when it loses focus, maybe as the card closes: only an open card
  // starts a picture.
  if (GetState() != State::Shown && GetState() != State::Showing) return;
  // Left true from an earlier picture, the flag would keep Update from closing the card and
  // reporting this one.
  shownDone_ = false;
  import->Start(pathField->GetText());
  // Shows the new state at once instead of at the next Update.
  Refresh();
}

void CreatePicturePopup::OnShowing(const Payload& inData) {
  shownDone_ = false;
  // Only an empty field gets the start folder, so a path left from the last time is kept.
  if (pathField && pathField->GetText().empty()) pathField->SetText(startFolder);
  // The type is tested first because any_cast to a type that is not held throws.
  if (!inData.empty() && inData[0].type() == typeid(std::string) && import) {
    if (pathField) pathField->SetText(std::any_cast<std::string>(inData[0]));
    // During a running import the new path is shown but not started. CreateFromField also tests
    // the state, so the popup must already count as Showing when this method is called.
    if (!import->Busy()) CreateFromField();
  }
  Refresh();
}

void CreatePicturePopup::OnHiding(bool cancelled) {
  // Closing the card is the way back: a picture being made is not kept.
  if (import && import->Busy()) import->Cancel();
  Popup::OnHiding(cancelled);
}

void CreatePicturePopup::Update() {
  if (GetState() == State::Hidden || GetState() == State::Hidding) return;
  Refresh();
  if (import && import->GetPhase() == PictureImport::Phase::Done && !shownDone_) {
    // Set before hiding, so that a finished picture is reported once even if Update sees Done
    // again.
    shownDone_ = true;
    // Copied before the card hides, so the callback's argument does not depend on what happens to
    // the import in between.
    const std::string id = import->LevelId();
    Hide(false);
    if (onCreated) onCreated(id);
  }
}

// Derives everything from the import's current state, so it can be called at any time and in any
// order with the other methods. Widgets that are not set are skipped. The status text and the
// active flags are compared first, so a frame without a change does not set them again.
void CreatePicturePopup::Refresh() {
  const bool busy = import && import->Busy();
  const PictureImport::Phase phase = import ? import->GetPhase() : PictureImport::Phase::Idle;
  if (statusText) {
    std::string status = import ? import->StatusText() : std::string();
    // With nothing to report, the line tells which files are accepted.
    if (status.empty()) status = "PNG, JPEG or SVG, up to 64 MB.";
    if (statusText->GetText() != status) statusText->SetText(status);
    statusText->SetColor(phase == PictureImport::Phase::Refused ? theme::kAccent : theme::kInkSoft);
  }
  if (progress && progress->ActiveSelf() != busy) progress->SetActive(busy);
  if (busy && progressFill) {
    // The track is 780 - 150 = 630 wide and 70 tall, so the least width of 0.12 is about 76 units.
    // The percentage uses the real value: at 0.05 the pill is drawn at 0.12 while the text reads
    // 5%.
    const float done = import->Progress();
    // At least about as wide as it is tall, so that the pill is a dot at the start.
    progressFill->RectT().SetAnchors({0, 0}, {std::max(done, 0.12f), 1});
    if (percentText)
      percentText->SetText(std::to_string(static_cast<int>(std::lround(done * 100))) + "%");
  }
  // Create and Cancel take the same place on the card, so only one may show. Create must be active
  // exactly when the import is not busy, so being equal to busy is the state to correct; for
  // Cancel it is being different.
  if (createButton && createButton->Object().ActiveSelf() == busy)
    createButton->Object().SetActive(!busy);
  if (cancelButton && cancelButton->Object().ActiveSelf() != busy)
    cancelButton->Object().SetActive(busy);
  if (pathField && pathField->Interactable() == busy) pathField->SetInteractable(!busy);
  if (Text* path = pathField ? pathField->textComponent : nullptr) {
    // The text area is 780 - 56 = 724 wide. A path 900 wide is aligned right, so its start runs
    // out of the box and its end stays visible; one 500 wide is aligned left.
    const TextAnchor fit = path->PreferredWidth() > path->RectT().GetRect().width
                               ? TextAnchor::MiddleRight
                               : TextAnchor::MiddleLeft;
    if (path->Alignment() != fit) path->SetAlignment(fit);
  }
}

CreatePicturePopup& BuildCreatePopup(const Kit& kit, SceneObject& overlay, PictureImport& import,
                                     const std::string& startFolder) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& object = AddRect(engine, overlay, "create_popup");
  CreatePicturePopup& popup = object.AddComponent<CreatePicturePopup>();
  // A plain pointer, so the import must outlive the popup.
  popup.import = &import;
  popup.startFolder = startFolder;
  PopupCard body = AddPopupCard(kit, popup, {900, 1000}, kit.Text("createTitle"));
  // The top of the next row, falling from the card's top: the intro is 150 tall and y drops by
  // 170, which leaves a gap of 20.
  float y = -body.contentTop;

  SceneObject& intro =
      AddAt(engine, *body.card, "create_intro", {0.5f, 1}, {0, y}, {kRowWidth, 150});
  AddText(intro, kit.Text("createIntro"), look.regular, theme::kBody, theme::kInk);
  y -= 170;

  SceneObject& box = AddAt(engine, *body.card, "create_path", {0.5f, 1}, {0, y}, {kRowWidth, 96});
  AddImage(box, look.rounded, theme::kBackground);
  // A path longer than the box is cut at its edges (Refresh shows its end, the file's name).
  box.AddComponent<Mask>();
  InputField& field = box.AddComponent<InputField>();
  field.characterLimit = 4096;
  SceneObject& text = AddStretched(engine, box, "text");
  text.GetComponent<RectTransform>()->SetOffsetMin({28, 0});
  text.GetComponent<RectTransform>()->SetOffsetMax({-28, 0});
  field.textComponent =
      &AddText(text, "", look.regular, theme::kCaption, theme::kInk, TextAnchor::MiddleLeft);
  // The box's image is there to take the touches for the field; the text over it must not catch
  // them.
  field.textComponent->raycastTarget = false;
  field.textComponent->SetHorizontalOverflow(Text::HorizontalOverflow::Overflow);
  SceneObject& hint = AddStretched(engine, box, "placeholder");
  hint.GetComponent<RectTransform>()->SetOffsetMin({28, 0});
  Text& hintText = AddText(hint, kit.Text("createPlaceholder"), look.regular, theme::kCaption,
                           theme::kInkSoft, TextAnchor::MiddleLeft);
  hintText.raycastTarget = false;
  field.placeholder = &hintText;
  popup.pathField = &field;
  Ref<CreatePicturePopup> self(&popup);
  field.onEndEdit += [self](const std::string&) {
    if (CreatePicturePopup* p = self.Get()) p->CreateFromField();
  };
  y -= 120;

  // The bar and its percentage, shown while the picture is made.
  SceneObject& bar =
      AddAt(engine, *body.card, "create_progress", {0.5f, 1}, {0, y}, {kRowWidth, 70});
  SceneObject& track = AddStretched(engine, bar, "track");
  // Leaves 150 at the right for the percent band of 140 and a gap of 10.
  track.GetComponent<RectTransform>()->SetOffsetMax({-150, 0});
  AddImage(track, look.pill, theme::kLine).raycastTarget = false;
  // The fill is a pill as wide as the part done, so its ends stay round.
  SceneObject& fillObject = AddStretched(engine, track, "fill");
  Image& fill = AddImage(fillObject, look.pill, theme::kAccent);
  fill.raycastTarget = false;
  popup.progressFill = &fill;
  popup.percentText = &AddText(AddBand(engine, bar, "percent", Edge::Right, 140), "0%", look.bold,
                               theme::kBody, theme::kInk);
  popup.progress = &bar;
  bar.SetActive(false);
  y -= 90;

  SceneObject& status =
      AddAt(engine, *body.card, "create_status", {0.5f, 1}, {0, y}, {kRowWidth, 190});
  popup.statusText = &AddText(status, "", look.regular, theme::kBody, theme::kInkSoft);

  popup.createButton =
      &WithSound(AddButton(engine, look, *body.card, "create_start", {0.5f, 0}, {0, 50}, {520, 120},
                           kit.Text("createStart"), theme::kAccent, Color::White(), [self] {
                             if (CreatePicturePopup* p = self.Get()) p->CreateFromField();
                           }));
  popup.cancelButton = &WithSound(
      AddButton(engine, look, *body.card, "create_cancel", {0.5f, 0}, {0, 50}, {520, 120},
                kit.Text("createCancel"), theme::kAccentSoft, theme::kAccent, [self] {
                  // Stops the import but does not hide the card, so another path can be tried.
                  if (CreatePicturePopup* p = self.Get(); p && p->import) p->import->Cancel();
                }));
  popup.cancelButton->Object().SetActive(false);
  return popup;
}

}  // namespace tintaro::app
