/*
 * Shows the gold of an award text on a panel copied from a template, and closes it on a background
 * tap or when the timer ends, whichever comes first.
 */
#include "tasks/award_panel.h"

#include <optional>

#include "platform/json.h"
#include "tasks/global_obj.h"

namespace tintaro {

AwardPanel* AwardPanel::Show(Engine& engine, const std::string& award) {
  SceneObject* copy = GlobalObj::InstantiateUnderCanvas(engine, kTemplate);
  AwardPanel* panel = copy ? copy->GetComponent<AwardPanel>() : nullptr;
  if (panel) panel->Init(award);
  return panel;
}

void AwardPanel::Init(const std::string& award) {
  std::optional<JsonValue> value = JsonValue::Parse(award);
  const JsonValue gold = value ? (*value)["gold"] : JsonValue();
  // A string is shown without quotes, null or an unreadable award as blank, and any other value as
  // its JSON text: 50 gives "50".
  if (goldText)
    goldText->SetText(gold.IsString() ? gold.AsString() : gold.IsNull() ? "" : gold.Dump());
}

void AwardPanel::Start() {
  m_selfGo = &Object();
  Ref<AwardPanel> self(this);
  if (bgBtn)
    bgBtn->onClick = [self] {
      if (self) self->Close();
    };
  StartRoutine(CloseLater());
}

void AwardPanel::Close() {
  // Still null before Start, so a Close that early does nothing.
  if (!m_selfGo) return;
  GetEngine().Destroy(*m_selfGo);
  m_selfGo = nullptr;
}

Routine AwardPanel::CloseLater() {
  co_await WaitForSeconds(kSeconds);
  Close();
}

}  // namespace tintaro
