/*
 * Sets the task system up in two steps. Awake builds the table, the logic and the sprite cache
 * from the preferences store and the resources; Start finds the UI root, loads the table, then the
 * stored entries, and opens the panel. After that, Pay passes awards to the currency manager and
 * OpenPanels reads the open panels off the root's children.
 */
#include "tasks/mainx.h"

#include "economy/currency_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "tasks/award_panel.h"
#include "tasks/global_obj.h"
#include "tasks/task_panel.h"
#include "tasks/tips_panel.h"

namespace tintaro {

// Defined here because fallbackPrefs_ deletes a Prefs, a type the header only declares.
Mainx::Mainx() = default;
Mainx::~Mainx() = default;

void Mainx::Awake() {
  SingletonComponent<Mainx>::Awake();
  Services& services = GetEngine().Services();
  // A store set before Awake wins over the engine's.
  if (!prefs) prefs = services.prefs.get();
  if (!resources) resources = services.resources.get();
  if (!prefs) {
    Log::Warning("[Mainx] No preferences store: task progress is kept for this run only");
    fallbackPrefs_ = std::make_unique<MemoryPrefs>();
    prefs = fallbackPrefs_.get();
  }
  cfg_ = std::make_unique<TaskCfg>(resources);
  // Takes the table and the store by reference, so both must exist by now.
  logic_ = std::make_unique<TaskLogic>(*cfg_, *prefs);
  sprites_ = std::make_unique<SpriteManager>(resources);
  Object().GetOrAddComponent<GlobalObj>();
}

void Mainx::Start() {
  SceneObject* canvas = GetEngine().FindObject(canvasName);
  // Must precede GetTaskData, whose callback opens the panel and reads this root.
  if (GlobalObj* global = GlobalObj::Exists() ? GlobalObj::Instance() : nullptr)
    global->s_canvasTrans = canvas ? canvas->GetComponent<RectTransform>() : nullptr;
  cfg_->LoadCfg();
  logic_->GetTaskData([this] {
    if (!openPanelAtStart) return;
    TaskPanel::Show(GetEngine());
    RectTransform* root = GlobalObj::CanvasTrans();
    // Done after the panel opens, since the new panel would otherwise be drawn over the coins.
    if (SceneObject* coins = root ? root->Object().Find(kCoinContainerName) : nullptr)
      coins->SetAsLastSibling();
  });
}

bool Mainx::Pay(const std::string& currencyId, int amount, RectTransform* from) {
  if (amount <= 0) return false;
  CurrencyManager* currencies = CurrencyManager::Exists() ? CurrencyManager::Instance() : nullptr;
  if (!currencies) {
    Log::Error("[Mainx] No currency manager: " + std::to_string(amount) + " " + currencyId +
               " could not be paid");
    return false;
  }
  currencies->Give(currencyId, amount);
  // The balance has already been changed, so the payment does not depend on the flight.
  if (playFlyCoin) playFlyCoin(currencyId, amount, from);
  return true;
}

std::vector<std::string> Mainx::OpenPanels() const {
  std::vector<std::string> names;
  RectTransform* root = GlobalObj::CanvasTrans();
  if (!root) return names;
  for (std::size_t i = 0; i < root->Object().ChildCount(); ++i) {
    SceneObject* child = &root->Object().Child(i);
    // Hidden panels and those already being destroyed can still be children of the root, but do
    // not count as open.
    if (!child->ActiveInHierarchy() || child->IsDestroying()) continue;
    if (child->GetComponent<TaskPanel>())
      names.push_back(TaskPanel::kTemplate);
    else if (child->GetComponent<TipsPanel>())
      names.push_back(TipsPanel::kTemplate);
    else if (child->GetComponent<AwardPanel>())
      names.push_back(AwardPanel::kTemplate);
  }
  return names;
}

}  // namespace tintaro
