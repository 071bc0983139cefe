// List entries: ClickableListItem forwards its button's click with its entry index and data (list
// items, category buttons, palette entries); RecyclableListItem<T> is the base of the items a
// recyclable list puts into its visible placeholders. Main thread only.
#pragma once

#include <any>

#include "foundation/ui_component.h"
#include "platform/callback.h"

namespace tintaro {

class ClickableListItem : public UIComponent {
 public:
  // The button on the item's object, looked up on first use.
  Button* UIButton();

  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  const std::any& Data() const { return data_; }
  void SetData(std::any data) { data_ = std::move(data); }

  // Runs with (Index, Data) when the button is clicked.
  CallbackList<void(int index, const std::any& data)> OnListItemClicked;

  // What a click does; public so that lists and tests can click without a pointer.
  void Click();

 protected:
  // Adds the click handler to the button. Overrides call the base first.
  void Start() override;

 private:
  Ref<Button> uiButton_;
  bool lookedUp_ = false;
  int index_ = 0;
  std::any data_;
};

// An item shown by RecyclableListHandler<T>.
template <typename T>
class RecyclableListItem : public ClickableListItem {
 public:
  // Once, right after the pool made this item.
  virtual void Initialize(const T& data) = 0;
  // Every time the item is put into a placeholder.
  virtual void Setup(const T& data) = 0;
  // When the list owner asks the visible items to redraw.
  virtual void Refresh(const T& data) = 0;
  // Every time the item goes back to the pool.
  virtual void Removed() = 0;
};

}  // namespace tintaro
