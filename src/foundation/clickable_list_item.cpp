/*
 * Turns a click on the item's button into a call of OnListItemClicked with the stored index and
 * data.
 */
#include "foundation/clickable_list_item.h"

#include "platform/log.h"

namespace tintaro {

Button* ClickableListItem::UIButton() {
  if (!lookedUp_) {
    // Set before the search, so a missing button is not looked up again.
    lookedUp_ = true;
    uiButton_ = GetComponent<Button>();
  }
  return uiButton_.Get();
}

void ClickableListItem::Start() {
  Button* button = UIButton();
  if (!button) {
    Log::Error("[ClickableListItem] There is no Button on object " + Object().Name() +
               ", so it cannot be clicked.");
    return;
  }
  Ref<ClickableListItem> self(this);
  button->onClick += [self] {
    if (self) self->Click();
  };
}

void ClickableListItem::Click() {
  if (OnListItemClicked.Empty()) {
    Log::Error("[ClickableListItem] OnListItemClicked has not been set on object " +
               Object().Name());
    return;
  }
  // Both are read at click time, so an item given a new entry reports that one.
  OnListItemClicked(index_, data_);
}

}  // namespace tintaro
