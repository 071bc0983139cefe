/*
 * Checks how a component type keeps a single registered instance. A component registers itself in
 * its creation step, or earlier if Instance() finds it by searching the scene, and either way it
 * is initialised once. A later duplicate is refused but left alive, and destroying the instance
 * frees the place. The registration outlives single calls, so the order of creating, stepping and
 * destroying matters in each test.
 */
#include "foundation/singleton_component.h"

#include <gtest/gtest.h>

#include "support/scene_fixture.h"

namespace tintaro {

class TestManager : public SingletonComponent<TestManager> {
 public:
  int initializations = 0;
  bool setInstanceInAwake = false;
  // Another manager asked for during this one's creation step.
  std::function<void()> duringAwake;

 protected:
  void Awake() override {
    // False means that another component already holds the place.
    setInstanceInAwake = SetInstance();
    if (duringAwake) duringAwake();
  }
  void OnInitialize() override { ++initializations; }
};

class OtherManager : public SingletonComponent<OtherManager> {};

namespace {

constexpr const char* kNullWarning =
    "[SingletonComponent] Returning null instance for component of type TestManager.";
constexpr const char* kDuplicateWarning =
    "[SingletonComponent] Instance already set for type TestManager";

using testing::SceneTest;
using SingletonTest = SceneTest;

TEST_F(SingletonTest, EmptySceneYieldsNullWithOneWarningPerAccessAndExistsStaysQuiet) {
  EXPECT_FALSE(TestManager::Exists());
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(TestManager::Instance(), nullptr);
  EXPECT_EQ(TestManager::Instance(), nullptr);
  // Instance() warns on each failed access; Exists() above added nothing to the log.
  EXPECT_EQ(log.Count(LogLevel::Warning, kNullWarning), 2);
  EXPECT_EQ(log.Messages().size(), 2u);
}

TEST_F(SingletonTest, FirstCreatedIsTheInstanceAndTheDuplicateIsRefused) {
  TestManager& first = Create("first").AddComponent<TestManager>();
  TestManager& second = Create("second").AddComponent<TestManager>();
  EXPECT_TRUE(first.setInstanceInAwake);
  EXPECT_FALSE(second.setInstanceInAwake);
  EXPECT_EQ(TestManager::Instance(), &first);
  EXPECT_EQ(log.Count(LogLevel::Warning, kDuplicateWarning), 1);
  EXPECT_EQ(second.initializations, 0);
  EXPECT_FALSE(second.IsDestroying());  // the duplicate stays, it is just not the instance

  engine.Destroy(second.Object());
  Step();
  // Destroying the refused duplicate must not clear the registration of the real instance.
  EXPECT_EQ(TestManager::Instance(), &first);
  engine.Destroy(first.Object());
  Step();
  EXPECT_FALSE(TestManager::Exists());
}

TEST_F(SingletonTest, AskedBeforeItsCreationStepItIsFoundAndInitialisedOnce) {
  engine.RegisterScene("main", [](Engine& e) {
    // OtherManager is created first and asks for TestManager during its own creation step.
    struct Asker : Component {
      TestManager* found = nullptr;
      void Awake() override { found = TestManager::Instance(); }
    };
    // The asker comes first, so its Awake asks for a manager whose own Awake has not run yet.
    e.CreateObject("asker").AddComponent<Asker>();
    e.CreateObject("manager").AddComponent<TestManager>();
  });
  engine.LoadScene("main");
  TestManager* manager = engine.FindFirst<TestManager>();
  ASSERT_NE(manager, nullptr);
  // Found by the search and then registering itself, the manager still gets one OnInitialize.
  EXPECT_EQ(manager->initializations, 1);
  EXPECT_TRUE(manager->setInstanceInAwake);  // its own creation step finds itself registered
  EXPECT_EQ(TestManager::Instance(), manager);
  // An empty log proves two things: the asker did not get null, and the manager's own registration
  // was not taken for a duplicate.
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedTheNextAccessSearchesAgain) {
  TestManager& first = Create("first").AddComponent<TestManager>();
  SceneObject& spare = Create("spare");
  // Deactivated before the component is added, so its creation step waits until the object is
  // activated.
  spare.SetActive(false);
  TestManager& second = spare.AddComponent<TestManager>();
  engine.Destroy(first.Object());
  Step();
  EXPECT_FALSE(TestManager::Exists());
  EXPECT_EQ(TestManager::Instance(), nullptr);  // the spare is inactive: not found
  spare.SetActive(true);                        // its creation step registers it
  EXPECT_EQ(TestManager::Instance(), &second);
  EXPECT_EQ(second.initializations, 1);
  EXPECT_FALSE(OtherManager::Exists());  // registrations are per type
}

}  // namespace
}  // namespace tintaro
