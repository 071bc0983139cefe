/*
 * Keeps items only for the entries from topItemIndex_ to bottomItemIndex_ and shifts that window
 * as the content scrolls. Setup subscribes to the scroll view, makes the placeholders, lays them
 * out and calls Reset; after that each scroll event runs UpdateWindow, which trims the window with
 * Recycle and then grows it both ways with Fill. Visibility is read from placeholder positions, so
 * the layout must be current before the window is computed. The work sits in Setup, not the
 * constructor, because it calls virtual methods of the derived class.
 */
#include "foundation/recyclable_list_handler.h"

namespace tintaro {

RecyclableList::RecyclableList(std::string listItemTemplate, RectTransform& listContainer,
                               ScrollRect& listScrollView)
    : listItemTemplate_(std::move(listItemTemplate)),
      listContainer_(&listContainer),
      listScrollView_(&listScrollView) {
  Engine& engine = listContainer.GetEngine();
  if (SceneObject* prototype = engine.Prototype(listItemTemplate_))
    if (auto* rect = prototype->GetComponent<RectTransform>()) itemSize_ = rect->SizeDelta();
  SceneObject& container =
      ObjectPool::CreatePoolContainer(listContainer.Object(), "pool_container");
  listItemPool_ = std::make_unique<ObjectPool>(engine, listItemTemplate_, 0, &container,
                                               ObjectPool::PoolBehaviour::SceneObject);
}

RecyclableList::~RecyclableList() {
  if (ScrollRect* scroll = listScrollView_.Get(); scroll && scrollHandle_)
    scroll->onValueChanged.Remove(scrollHandle_);
}

// Set-up.

void RecyclableList::Setup() {
  if (ScrollRect* scroll = listScrollView_.Get()) {
    if (scrollHandle_) scroll->onValueChanged.Remove(scrollHandle_);
    // The listener holds a bare this, so it checks the token, which expires together with the
    // list.
    std::weak_ptr<void> life = life_;
    scrollHandle_ = scroll->onValueChanged.Add([this, life](Vec2) {
      if (!life.expired()) UpdateWindow(false);
    });
  }
  SynchronisePlaceholders();
  if (RectTransform* container = listContainer_.Get())
    layout::ForceRebuildLayoutImmediate(*container);
  Reset();
}

void RecyclableList::Reset() {
  RectTransform* container = listContainer_.Get();
  if (!container) return;
  container->SetAnchoredPosition({0, 0});
  // Covers all placeholders, not just the first Count(), because the data may have shrunk since
  // the items were placed.
  for (int i = 0; i < static_cast<int>(placeholders_.size()); ++i)
    RemoveItem(i);
  layout::ForceRebuildLayoutImmediate(*container);
  UpdateWindow(true);
}

void RecyclableList::SynchronisePlaceholders() {
  RectTransform* container = listContainer_.Get();
  if (!container) return;
  const int n = Count();
  const int existing = static_cast<int>(placeholders_.size());
  for (int i = 0; i < std::min(n, existing); ++i)
    placeholders_[i]->Object().SetActive(true);
  while (static_cast<int>(placeholders_.size()) < n) {
    SceneObject& object = container->GetEngine().CreateObject("list_item", &container->Object());
    RectTransform& rect = object.AddComponent<RectTransform>();
    rect.SetSizeDelta(itemSize_);
    // placeholders_ and items_ grow together, so an index valid in one is valid in the other.
    placeholders_.push_back(&rect);
    items_.emplace_back();
  }
  // Extra placeholders are kept for later data, only switched off.
  for (int i = n; i < static_cast<int>(placeholders_.size()); ++i)
    placeholders_[i]->Object().SetActive(false);
}

ClickableListItem* RecyclableList::ItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[index].Get();
}

// The visible window.

bool RecyclableList::IsVisible(int index) const {
  const RectTransform* container = listContainer_.Get();
  const ScrollRect* scroll = listScrollView_.Get();
  if (!container || !scroll) return false;
  const RectTransform& placeholder = *placeholders_[index];
  const float a = placeholder.AnchoredPosition().y;  // its centre, negative downwards
  const float h = placeholder.GetRect().height;
  const float c = container->AnchoredPosition().y;  // grows as the user scrolls down
  const float v = scroll->ViewRect().GetRect().height;
  // An entry centred at -250 with height 100 spans 200 to 300. With a view 400 high it is visible
  // at scroll 150, but not at 300, where it only touches the edge.
  return (-a - h / 2) < c + v && c < (-a + h / 2);
}

// Walks from start until the first entry out of view and returns the last visible index, or start
// itself when that is already out of view. Slots that hold an item are left alone.
int RecyclableList::Fill(int start, int step) {
  const int n = std::min(Count(), static_cast<int>(placeholders_.size()));
  int last = start;
  for (int i = start; i >= 0 && i < n; i += step) {
    if (!IsVisible(i)) break;
    if (!items_[i]) AddItem(i);
    last = i;
  }
  return last;
}

void RecyclableList::Recycle() {
  if (placeholders_.empty()) return;
  const int n = std::min(Count(), static_cast<int>(placeholders_.size()));
  // With window 3 to 7 and entries 3 and 4 scrolled off, both are returned and the top becomes 5.
  // If all five are gone, the top becomes 8, past the bottom, which leads to the search below.
  for (int index = topItemIndex_; index <= bottomItemIndex_ && index < n; ++index) {
    if (IsVisible(index)) break;
    if (items_[index]) {
      RemoveItem(index);
      ++topItemIndex_;
    }
  }
  for (int index = bottomItemIndex_; index >= topItemIndex_ && index >= 0; --index) {
    if (index < n && IsVisible(index)) break;
    if (index < n && items_[index]) {
      RemoveItem(index);
      --bottomItemIndex_;
    }
  }
  if (bottomItemIndex_ >= topItemIndex_) return;

  // The whole old window scrolled out of sight (a fling): restart it at the first visible
  // placeholder found from the old edge, searching in the direction of the scroll.
  int s = topItemIndex_ < n ? topItemIndex_ : bottomItemIndex_;
  if (s < 0 || s >= n) return;
  const float c = listContainer_ ? listContainer_->AnchoredPosition().y : 0;
  int found = -1;
  // The scroll offset is beyond this entry's centre, so visible entries lie at higher indices;
  // otherwise they are sought towards 0.
  if (c > -placeholders_[s]->AnchoredPosition().y) {
    for (int i = s; i < n; ++i)
      if (IsVisible(i)) {
        found = i;
        break;
      }
  } else {
    for (int i = s; i >= 0; --i)
      if (IsVisible(i)) {
        found = i;
        break;
      }
  }
  if (found < 0) return;
  // The window shrinks to one entry that has no item yet; the two Fill calls in UpdateWindow add
  // it and its neighbours.
  topItemIndex_ = bottomItemIndex_ = found;
}

void RecyclableList::UpdateWindow(bool reset) {
  if (reset) {
    topItemIndex_ = 0;
    bottomItemIndex_ = Fill(0, +1);
    return;
  }
  Recycle();
  topItemIndex_ = Fill(topItemIndex_, -1);
  bottomItemIndex_ = Fill(bottomItemIndex_, +1);
}

// Items.

void RecyclableList::AddItem(int index) {
  bool instantiated = false;
  auto* item =
      listItemPool_->GetObject<ClickableListItem>(&placeholders_[index]->Object(), instantiated);
  // The slot stays empty, so a later Fill that reaches it tries again.
  if (!item) return;
  items_[index] = item;
  item->SetIndex(index);
  Place(*item, index, instantiated);
}

void RecyclableList::RemoveItem(int index) {
  ClickableListItem* item = items_[index].Get();
  items_[index] = nullptr;
  if (!item) return;
  // The item goes back to the pool first, so Removed runs on one that is already deactivated.
  if (auto* poolObject = item->GetComponent<PoolObject>())
    listItemPool_->ReturnObjectToPool(*poolObject);
  Removed(*item);
}

}  // namespace tintaro
