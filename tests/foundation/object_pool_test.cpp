/*
 * Checks a pool that makes copies of a registered template, hands them out and takes them back for
 * reuse. Every copy carries a PoolObject that knows its pool and whether it is idle, which lets
 * the static return find the way home. Idle copies are hidden either by deactivating them or, with
 * FadeGroup, by making them transparent and unresponsive while still active. The tests count
 * template runs to tell a new copy from a reused one.
 */
#include "foundation/object_pool.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// A marker component on every copy of the template.
class Item : public Component {
 public:
  int id = 0;
};

class ObjectPoolTest : public testing::SceneTest {
 protected:
  ObjectPoolTest() {
    // Each run of the template raises made, so an id is the copy's place in creation order, and an
    // unchanged made proves that a copy was reused.
    engine.RegisterTemplate("item", [this](SceneObject& root) {
      root.AddComponent<RectTransform>().SetAnchoredPosition({5, 6});
      root.AddComponent<Item>().id = ++made;
    });
    holder = &Create("holder");
    holder->AddComponent<RectTransform>();
    other = &Create("other");
    // The scale of 3 makes a wrong move visible: a copy that kept its world size under this parent
    // would end with a local scale of 1/3, not 1.
    other->AddComponent<RectTransform>().SetLocalScale(3);
  }
  int made = 0;
  SceneObject* holder;
  SceneObject* other;
};

TEST_F(ObjectPoolTest, EmptyPoolMakesACopyOnceAndThenReusesIt) {
  ObjectPool pool(engine, "item", 0, holder, ObjectPool::PoolBehaviour::SceneObject);
  EXPECT_TRUE(pool.PoolObjects().empty());
  bool instantiated = false;
  SceneObject* first = pool.GetObject(instantiated);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(instantiated);
  EXPECT_TRUE(first->ActiveSelf());
  EXPECT_FALSE(first->GetComponent<PoolObject>()->isInPool);
  pool.ReturnObjectToPool(*first->GetComponent<PoolObject>());
  EXPECT_FALSE(first->ActiveSelf());
  EXPECT_TRUE(first->GetComponent<PoolObject>()->isInPool);
  Item* again = pool.GetObject<Item>(instantiated);
  EXPECT_FALSE(instantiated);
  // The typed form returns the component on the very copy that was given back.
  EXPECT_EQ(&again->Object(), first);
  EXPECT_EQ(made, 1);
}

TEST_F(ObjectPoolTest, GrowsWithoutLimitAndHandsOutTheOldestIdleCopyFirst) {
  ObjectPool pool(engine, "item", 2, holder, ObjectPool::PoolBehaviour::SceneObject);
  EXPECT_EQ(made, 2);
  for (const auto& copy : pool.PoolObjects()) {
    EXPECT_TRUE(copy->isInPool);
    EXPECT_EQ(copy->Object().Parent(), holder);
    EXPECT_FALSE(copy->Object().ActiveSelf());
  }
  std::vector<Item*> out;
  for (int i = 0; i < 4; ++i)
    out.push_back(pool.GetObject<Item>());
  // Two copies were made in advance and two more on demand, when no idle one was left.
  EXPECT_EQ(made, 4);
  EXPECT_EQ(pool.PoolObjects().size(), 4u);
  pool.ReturnAllObjectsToPool();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(pool.GetObject<Item>()->id, i + 1);  // creation order
}

TEST_F(ObjectPoolTest, ParentFormsMoveTheCopyKeepingItsLocalValues) {
  ObjectPool pool(engine, "item", 1, holder, ObjectPool::PoolBehaviour::SceneObject);
  SceneObject* copy = pool.GetObject(other);
  EXPECT_EQ(copy->Parent(), other);
  auto* rt = copy->GetComponent<RectTransform>();
  EXPECT_EQ(rt->AnchoredPosition(), (Vec2{5, 6}));
  EXPECT_EQ(rt->LocalScale().x, 1);
  // Only the object is passed; the copy goes back under the holder of the pool that made it.
  ObjectPool::ReturnObjectToPool(*copy);
  EXPECT_EQ(copy->Parent(), holder);
  EXPECT_EQ(rt->AnchoredPosition(), (Vec2{5, 6}));
  // Starts as true so that the false below can only come from GetObject.
  bool instantiated = true;
  Item* item = pool.GetObject<Item>(other, instantiated);
  EXPECT_FALSE(instantiated);
  EXPECT_EQ(item->Object().Parent(), other);
}

TEST_F(ObjectPoolTest, ACopyReturnedThroughAnotherPoolGoesBackToItsOwnPool) {
  ObjectPool a(engine, "item", 0, holder, ObjectPool::PoolBehaviour::SceneObject);
  ObjectPool b(engine, "item", 0, other, ObjectPool::PoolBehaviour::SceneObject);
  SceneObject* copy = a.GetObject();
  b.ReturnObjectToPool(*copy);  // the static form, reached through b
  EXPECT_EQ(copy->Parent(), holder);
  EXPECT_TRUE(copy->GetComponent<PoolObject>()->isInPool);
  // The copy still names the pool that made it, whichever pool it was returned through.
  EXPECT_EQ(copy->GetComponent<PoolObject>()->pool, &a);
  bool instantiated;
  EXPECT_EQ(a.GetObject(instantiated), copy);
  EXPECT_FALSE(instantiated);
}

TEST_F(ObjectPoolTest, ReturningAnObjectNoPoolMadeWarnsAndChangesNothing) {
  SceneObject& stray = Create("stray", other);
  ObjectPool::ReturnObjectToPool(stray);
  EXPECT_EQ(
      log.Count(LogLevel::Warning, "[ObjectPool] ReturnToPool: stray does not belong to any pool."),
      1);
  // The object stays where it was and stays active, because there is no pool to take it.
  EXPECT_EQ(stray.Parent(), other);
  EXPECT_TRUE(stray.ActiveSelf());
}

TEST_F(ObjectPoolTest, FadeGroupBehaviourKeepsIdleCopiesActiveButInvisibleAndInert) {
  UISystem& ui = engine.Services().ui.Emplace(engine);
  SceneObject& canvasObject = Create("canvas");
  canvasObject.AddComponent<Canvas>();
  engine.RegisterTemplate("tile", [](SceneObject& root) {
    auto& rt = root.AddComponent<RectTransform>();
    rt.SetSizeDelta({100, 100});
    root.AddComponent<Graphic>();
    root.AddComponent<Button>();
  });
  ObjectPool pool(engine, "tile", 1, &canvasObject, ObjectPool::PoolBehaviour::FadeGroup);
  PoolObject& copy = *pool.PoolObjects()[0];
  ASSERT_NE(copy.fadeGroup, nullptr);
  EXPECT_TRUE(copy.Object().ActiveSelf());
  EXPECT_FLOAT_EQ(copy.fadeGroup->Alpha(), 0);
  EXPECT_FALSE(copy.fadeGroup->Interactable());
  EXPECT_FALSE(copy.fadeGroup->BlocksRaycasts());
  // The same point hits the tile once it is handed out, so finding nothing here is due to the fade
  // group and not to a miss.
  EXPECT_EQ(ui.Events().RaycastTop({540, 960}), nullptr);
  std::vector<DrawItem> items;
  canvasObject.GetComponent<Canvas>()->CollectDrawItems(items);
  // At alpha 0 the tile adds nothing to the canvas's draw list, although its object is active.
  EXPECT_TRUE(items.empty());

  SceneObject* shown = pool.GetObject();
  EXPECT_EQ(shown, &copy.Object());
  EXPECT_FLOAT_EQ(copy.fadeGroup->Alpha(), 1);
  EXPECT_TRUE(copy.fadeGroup->Interactable());
  EXPECT_EQ(ui.Events().RaycastTop({540, 960}), copy.Object().GetComponent<Graphic>());
}

TEST_F(ObjectPoolTest, PoolContainerIsADeactivatedChild) {
  SceneObject& container = ObjectPool::CreatePoolContainer(*holder, "pool_container");
  EXPECT_EQ(container.Name(), "pool_container");
  EXPECT_EQ(container.Parent(), holder);
  EXPECT_FALSE(container.ActiveSelf());
  EXPECT_NE(container.GetComponent<RectTransform>(), nullptr);
  ObjectPool pool(engine, "item", 1, &container, ObjectPool::PoolBehaviour::SceneObject);
  // The container is inactive, so a copy left inside it would stay hidden even when active itself.
  // Moving it under holder is what makes it appear.
  SceneObject* copy = pool.GetObject(holder);
  EXPECT_TRUE(copy->ActiveInHierarchy());
}

TEST_F(ObjectPoolTest, UnknownTemplateLogsAnErrorAndHandsOutNothing) {
  // With no copies made in advance, the single error expected below comes from GetObject.
  ObjectPool pool(engine, "missing", 0, holder, ObjectPool::PoolBehaviour::SceneObject);
  EXPECT_EQ(pool.GetObject(), nullptr);
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[ObjectPool] Cannot make a copy of the template \"missing\""),
            1);
}

}  // namespace
}  // namespace tintaro
