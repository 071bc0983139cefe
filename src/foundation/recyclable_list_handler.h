// A long scrolling list that keeps only visible items: one empty placeholder per entry in the
// scroll content (so the authored grid or column layout gives the content its full height and
// places every entry), and pooled items only in the placeholders that overlap the viewport. As
// the view scrolls, items that leave it go back to the pool and items for entering placeholders
// come from it. A plain object owned by its screen. Main thread only.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clickable_list_item.h"
#include "foundation/object_pool.h"
#include "platform/ui.h"

namespace tintaro {

// The type-independent part of RecyclableListHandler<T>: placeholders, the visible window and
// the pool.
class RecyclableList {
 public:
  RecyclableList(std::string listItemTemplate, RectTransform& listContainer,
                 ScrollRect& listScrollView);
  virtual ~RecyclableList();
  RecyclableList(const RecyclableList&) = delete;
  RecyclableList& operator=(const RecyclableList&) = delete;

  // Listens to the scroll view, makes the placeholders, lays them out and shows the top.
  void Setup();
  // Back to the top with every item returned, then the visible window filled again.
  void Reset();

  // The visible window: entry indices of its first and last entry.
  int TopItemIndex() const { return topItemIndex_; }
  int BottomItemIndex() const { return bottomItemIndex_; }
  const std::vector<RectTransform*>& ListItemPlaceholders() const { return placeholders_; }
  // The item in a placeholder, or null.
  ClickableListItem* ItemAt(int index) const;
  ObjectPool& ListItemPool() { return *listItemPool_; }
  // The size of one item: the template's size delta.
  Vec2 ItemSize() const { return itemSize_; }

 protected:
  virtual int Count() const = 0;
  // Hands a freshly placed item its entry (index already set); `instantiated`: the pool made it.
  virtual void Place(ClickableListItem& item, int index, bool instantiated) = 0;
  virtual void Removed(ClickableListItem& item) = 0;

  void SynchronisePlaceholders();
  // The window after a scroll (or, with `reset`, from the top).
  void UpdateWindow(bool reset);
  // Whether the life token of the list still stands (for callbacks held by items).
  std::weak_ptr<void> LifeToken() const { return life_; }

 private:
  bool IsVisible(int index) const;
  int Fill(int start, int step);
  void Recycle();
  void AddItem(int index);
  void RemoveItem(int index);

  std::string listItemTemplate_;
  Ref<RectTransform> listContainer_;
  Ref<ScrollRect> listScrollView_;
  std::unique_ptr<ObjectPool> listItemPool_;
  std::vector<RectTransform*> placeholders_;
  std::vector<Ref<ClickableListItem>> items_;  // the item in each placeholder
  Vec2 itemSize_{100, 100};
  int topItemIndex_ = 0;
  int bottomItemIndex_ = 0;
  CallbackList<void(Vec2)>::Handle scrollHandle_ = 0;
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

template <typename T>
class RecyclableListHandler : public RecyclableList {
 public:
  using Item = RecyclableListItem<T>;

  // `listItemTemplate` names the engine's object template of an item; its root carries an Item.
  RecyclableListHandler(std::vector<T> dataObjects, std::string listItemTemplate,
                        RectTransform& listContainer, ScrollRect& listScrollView)
      : RecyclableList(std::move(listItemTemplate), listContainer, listScrollView),
        dataObjects_(std::move(dataObjects)) {}

  // Set these before Setup(). Runs once for each item the pool had to make, before Initialize.
  std::function<void(Item& item)> OnListItemCreated;
  // Runs with the entry's data when an item is clicked; without it items get no data.
  std::function<void(const T& data)> OnListItemClicked;

  const std::vector<T>& DataObjects() const { return dataObjects_; }
  // New entries: placeholders follow, the list goes back to the top.
  void UpdateDataObjects(std::vector<T> newDataObjects) {
    dataObjects_ = std::move(newDataObjects);
    SynchronisePlaceholders();
    Reset();
  }
  // Asks the visible items to redraw their entries.
  void Refresh() {
    const int end = std::min<int>(BottomItemIndex(), static_cast<int>(dataObjects_.size()) - 1);
    for (int i = TopItemIndex(); i <= end && i < static_cast<int>(ListItemPlaceholders().size());
         ++i)
      if (auto* item = dynamic_cast<Item*>(ItemAt(i))) item->Refresh(dataObjects_[i]);
  }

 protected:
  int Count() const override { return static_cast<int>(dataObjects_.size()); }

  void Place(ClickableListItem& base, int index, bool instantiated) override {
    auto* item = dynamic_cast<Item*>(&base);
    if (!item) return;
    const T& data = dataObjects_[index];
    if (OnListItemClicked) {
      item->SetData(std::any(data));
      std::weak_ptr<void> life = LifeToken();
      item->OnListItemClicked = [this, life](int, const std::any& clicked) {
        if (life.expired() || !OnListItemClicked) return;
        if (const T* value = std::any_cast<T>(&clicked)) OnListItemClicked(*value);
      };
    }
    if (instantiated) {
      if (OnListItemCreated) OnListItemCreated(*item);
      item->Initialize(data);
    }
    item->Setup(data);
  }

  void Removed(ClickableListItem& base) override {
    if (auto* item = dynamic_cast<Item*>(&base)) item->Removed();
  }

 private:
  std::vector<T> dataObjects_;
};

}  // namespace tintaro
