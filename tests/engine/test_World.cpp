/*
 * Runs a World frame by frame and checks when it calls component hooks, swaps scenes, steps
 * physics and frees objects. Small probe components write a line to a Journal as they are called,
 * and the tests compare the journal with the exact sequence expected, often clearing it first so
 * that just the part of interest is left. The journal is held by reference and must outlive the
 * world, because tearing the world down still calls hooks. Captured log lines are static state
 * shared between tests, so the tests that read them clear them first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/JournalingComponent.h"
#include "engine/InvokeScheduler.h"
#include "system/Log.h"
#include "engine/SequenceScheduler.h"
#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;
using testing_support::Journal;
using testing_support::JournalingComponent;

namespace {

using Lines = std::vector<std::string>;

// Creates an object with a recorder during its Update, once.
class Spawner : public Component {
 public:
  explicit Spawner(Journal& j) : journal(j) {}
  Journal& journal;
  bool spawned = false;

 protected:
  void Update() override {
    // Update runs each frame, so without this the second frame would make another child and add
    // its Awake to the journal.
    if (spawned) return;
    spawned = true;
    world().CreateObject("child")->AddComponent<JournalingComponent>(journal, "child");
  }
};

// Throws from each Update, to show that one failing component does not stop the frame for the
// others.
class Thrower : public Component {
 protected:
  void Update() override { throw std::runtime_error("boom"); }
};

// Reads a value that its builder sets after AddComponent, in Awake.
class Configured : public Component {
 public:
  int value = 0;
  // -1 means that Awake has not run, which sets it apart from a run that found the default value
  // of 0.
  int seenInAwake = -1;
  // Another component whose value is read in Awake, which shows whether that one was already
  // configured by then.
  Configured* peer = nullptr;
  int peerValueInAwake = -1;

 protected:
  void Awake() override {
    seenInAwake = value;
    if (peer) peerValueInAwake = peer->value;
  }
};

// Journals one full frame from the inside. The digit at the front of an entry gives its place
// among the steps of the frame, so a wrong order is easy to see in a failed comparison. Start
// prepares the waits in frame 1, and Update asks for the destruction and the scene change in frame
// 2, the frame that is checked.
class FrameOrderProbe : public Component {
 public:
  explicit FrameOrderProbe(Journal& j) : journal(j) {}
  Journal& journal;

  Sequence WaitNext() {
    // Suspends here, so the line below is written when the world resumes sequences in the
    // following frame, after that frame's updates.
    co_await NextFrame();
    journal.Add("5.sequence-next-frame");
  }
  Sequence WaitEnd() {
    // Started from Update in frame 2 and resumed in that same frame, once drawing is done.
    co_await EndOfFrame();
    journal.Add("8.sequence-end-of-frame");
  }

 protected:
  void Start() override {
    journal.Add("3.start");
    StartSequence(WaitNext());
    Invoke([this] { journal.Add("5.repeating-call"); }, 0);
    // The duration is 0, so the tween completes the first time it is advanced. That happens in
    // frame 2, since a tween made during a frame waits for the next one.
    TweenFloat(
        gameObject(), [] { return 0.0f; }, [](float) {}, 1, 0)
        .OnComplete([this] { journal.Add("6.tween-complete"); });
  }
  void Update() override {
    journal.Add("4.update");
    // Both requests below are made in the middle of Update but take effect at the end of the
    // frame. That is why "doomed" still gets its own Update, and why the new scene is built last.
    if (Time::frameCount() == 2) {
      StartSequence(WaitEnd());
      world().Destroy(world().Find("doomed"));
      world().LoadScene("next");
    }
  }
};

// A network client as the frame sees one: polled with the wait it may block for.
class ServiceProbe : public World::PolledService {
 public:
  explicit ServiceProbe(Journal& j) : journal(j) {}
  Journal& journal;
  // Writes the wait with std::to_string, the same call the expected line uses, so the two texts
  // match digit for digit.
  void Poll(double wait) override { journal.Add("5.service-poll wait " + std::to_string(wait)); }
};

class PhysicsProbe : public FixedStepper {
 public:
  explicit PhysicsProbe(Journal& j) : journal(j) {}
  Journal& journal;
  // Counts steps apart from the journal, for the test that runs a whole second.
  int steps = 0;
  void FixedStep(float) override {
    ++steps;
    journal.Add("2.physics");
  }
};

}  // namespace

TEST(WorldLifecycle, CreationWakesAtOnceAndStartsNextFrameBeforeUpdate) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  world.CreateObject("a")->AddComponent<JournalingComponent>(j, "a");
  // No frame has run yet: Awake and OnEnable are called within AddComponent when the object is
  // active.
  EXPECT_EQ(j.lines, (Lines{"a.Awake", "a.OnEnable"}));
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST(WorldLifecycle, ObjectCreatedDuringFrameStartsInTheNextOne) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  world.CreateObject("spawner")->AddComponent<Spawner>(j);
  world.Frame();  // spawner's first update creates the child
  // The spawner writes nothing itself. The child is awake but gets neither Start nor Update in the
  // frame that made it, even though it appeared during the updates.
  EXPECT_EQ(j.lines, (Lines{"child.Awake", "child.OnEnable"}));
  j.Clear();
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"child.Start", "child.Update"}));
}

// Hidden objects wait many frames to start; the frame skips them without losing one that is
// shown or enabled later, and updates stay in creation order however late each one started.
TEST(WorldLifecycle, LateStartersStartTheFrameTheyAreShownAndUpdateInCreationOrder) {
  Journal j;
  World world;
  GameObject* first = world.CreateObject("first");
  // Two ways of having to wait: this object is inactive, so its component does not even wake,
  // while the third one below wakes and is then disabled before it could start.
  first->SetActive(false);
  first->AddComponent<JournalingComponent>(j, "first");
  world.CreateObject("second")->AddComponent<JournalingComponent>(j, "second");
  auto* third = world.CreateObject("third")->AddComponent<JournalingComponent>(j, "third");
  third->SetEnabled(false);
  for (int i = 0; i < 5; ++i) world.Frame();
  // Drops what the components wrote while being set up, along with the second one's start and
  // updates.
  j.Clear();
  first->SetActive(true);
  world.Frame();
  // Awake and OnEnable come from SetActive itself; Start and Update come from the frame. The first
  // component updates ahead of the second although it started five frames later.
  EXPECT_EQ(j.lines, (Lines{"first.Awake", "first.OnEnable", "first.Start", "first.Update", "second.Update"}));
  j.Clear();
  world.Frame();
  third->SetEnabled(true);
  world.Frame();
  // The first two lines belong to the frame before third was enabled. In the frame after it, Start
  // runs ahead of the updates of components that started long ago, and third then updates last
  // because it was created last.
  EXPECT_EQ(j.lines, (Lines{"first.Update", "second.Update", "third.OnEnable", "third.Start", "first.Update",
                            "second.Update", "third.Update"}));
}

TEST(WorldLifecycle, BuildCompletesTheTreeBeforeAnyAwake) {
  World world;
  Configured* a = nullptr;
  Configured* b = nullptr;
  // The build function fills in the root it is given. It runs during Instantiate, so the locals it
  // captures by reference are set once that call returns.
  const Template t{"pair", [&](GameObject& root) {
                     a = root.AddComponent<Configured>();
                     b = world.CreateObject("b", &root.transform())->AddComponent<Configured>();
                     a->value = 7;  // designer values arrive after AddComponent
                     a->peer = b;
                     b->value = 9;
                   }};
  GameObject* root = world.Instantiate(t, Vector3{1, 2, 3}, Quaternion::Identity());
  // Awake is held back until the build function has returned. Had it run inside AddComponent, this
  // would be 0 and the peer would not be set yet.
  EXPECT_EQ(a->seenInAwake, 7);
  EXPECT_EQ(a->peerValueInAwake, 9);
  EXPECT_EQ(root->name(), "pair");
  EXPECT_EQ(root->transform().position(), (Vector3{1, 2, 3}));
  // The child's local position is zero, so it must end up where Instantiate placed the root.
  EXPECT_EQ(b->transform().position(), (Vector3{1, 2, 3}));
}

TEST(WorldLifecycle, DeactivationDisablesTheSubtreeAndReactivationEnablesIt) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  GameObject* parent = world.CreateObject("p");
  parent->AddComponent<JournalingComponent>(j, "p");
  world.CreateObject("c", &parent->transform())->AddComponent<JournalingComponent>(j, "c");
  world.Frame();
  j.Clear();

  parent->SetActive(false);
  // The hooks run inside SetActive, parent before child.
  EXPECT_EQ(j.lines, (Lines{"p.OnDisable", "c.OnDisable"}));
  j.Clear();
  world.Frame();
  EXPECT_TRUE(j.lines.empty()) << "inactive objects get no Update";
  parent->SetActive(true);
  // Waking and starting happen once in a component's life, so coming back brings OnEnable alone.
  EXPECT_EQ(j.lines, (Lines{"p.OnEnable", "c.OnEnable"}));
}

TEST(WorldLifecycle, ObjectCreatedInactiveWakesOnFirstActivation) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  GameObject* holder = world.CreateObject("holder");
  holder->SetActive(false);
  // The new object is active itself, but its parent is not, which is enough to hold back Awake.
  world.CreateObject("inner", &holder->transform())->AddComponent<JournalingComponent>(j, "inner");
  world.Frame();
  EXPECT_TRUE(j.lines.empty());
  holder->SetActive(true);
  // Both hooks run during SetActive on the parent; Start waits for the next frame.
  EXPECT_EQ(j.lines, (Lines{"inner.Awake", "inner.OnEnable"}));
  j.Clear();
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"inner.Start", "inner.Update"}));
}

TEST(WorldLifecycle, AWaitingComponentStartsTheFrameAfterItGoesLiveHoweverLongItWaited) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  GameObject* hidden = world.CreateObject("hidden");
  hidden->SetActive(false);
  auto* later = world.CreateObject("later", &hidden->transform())->AddComponent<JournalingComponent>(j, "later");
  // Two separate reasons not to start: an inactive parent and a disabled component. The test lifts
  // them one at a time.
  later->SetEnabled(false);
  for (int i = 0; i < 5; ++i) world.Frame();  // frames in which nothing can start
  hidden->SetActive(true);
  world.Frame();
  // Awake needs an active object, whether the component is enabled or not. OnEnable and Start need
  // both.
  EXPECT_EQ(j.lines, (Lines{"later.Awake"})) << "woken, but disabled: no start";
  j.Clear();
  for (int i = 0; i < 3; ++i) world.Frame();
  later->SetEnabled(true);
  EXPECT_EQ(j.lines, (Lines{"later.OnEnable"}));
  j.Clear();
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"later.Start", "later.Update"}));
}

TEST(WorldLifecycle, DisablingAComponentSkipsItsUpdateOnly) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  GameObject* o = world.CreateObject("o");
  auto* r = o->AddComponent<JournalingComponent>(j, "r");
  world.Frame();
  j.Clear();
  r->SetEnabled(false);
  world.Frame();
  // OnDisable came from SetEnabled, and the frame after it added no Update.
  EXPECT_EQ(j.lines, (Lines{"r.OnDisable"}));
  EXPECT_TRUE(o->activeInHierarchy());
}

TEST(WorldLifecycle, DestructionHappensAtFrameEndWithChildrenAndEmptiesHandles) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  GameObject* parent = world.CreateObject("p");
  parent->AddComponent<JournalingComponent>(j, "p");
  GameObject* child = world.CreateObject("c", &parent->transform());
  child->AddComponent<JournalingComponent>(j, "c");
  // Handles to both objects, since destroying the parent must empty the child's handle too.
  Handle<GameObject> hp(parent), hc(child);
  world.Frame();
  j.Clear();

  world.Destroy(parent);
  EXPECT_TRUE(hp) << "a destroyed object lives until the end of the frame";
  world.Frame();
  // Both still get the Update of their last frame. The teardown then finishes the parent,
  // OnDisable and OnDestroy, before it begins with the child.
  EXPECT_EQ(j.lines, (Lines{"p.Update", "c.Update", "p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  // FindAny also finds inactive objects, so a null here means the child is gone and not just
  // hidden.
  EXPECT_EQ(world.FindAny("c"), nullptr);
}

// A handle keeps the pointer beside its liveness check: every copy and conversion must read the
// same object while it lives and nothing, at once, once it is gone.
TEST(WorldLifecycle, HandlesCopiedAndConvertedReadTheSameObjectAndEmptyTogether) {
  Journal j;
  World world;
  GameObject* o = world.CreateObject("o");
  JournalingComponent* r = o->AddComponent<JournalingComponent>(j, "o");
  const Handle<JournalingComponent> direct(r);
  // Built by converting the handle, while the next one is built from a base pointer; the two must
  // compare equal.
  const Handle<Component> asBase(direct);
  Handle<Component> fromBase(static_cast<Component*>(r));
  EXPECT_EQ(direct.Get(), r);
  EXPECT_EQ(asBase.Get(), static_cast<Component*>(r));
  EXPECT_TRUE(asBase == fromBase);
  EXPECT_EQ(&direct->gameObject(), o);
  Handle<Component> reset = asBase;
  reset.Reset();
  EXPECT_FALSE(reset);
  EXPECT_EQ(reset.Get(), nullptr);
  EXPECT_EQ(asBase.Get(), static_cast<Component*>(r)) << "resetting a copy leaves the others";

  world.Destroy(o);
  world.Frame();
  // Brings the three reads to one pointer type so that they fit in one list. Casting a null
  // pointer gives null, so the cast cannot hide an emptied handle.
  for (const Component* left : {static_cast<Component*>(direct.Get()), asBase.Get(), fromBase.Get()})
    EXPECT_EQ(left, nullptr);
  EXPECT_FALSE(direct);
}

TEST(WorldLifecycle, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  Log::ClearCapture();
  // Created before the good one and so updated before it: the frame has to get past the exception
  // for "good.Update" to appear.
  world.CreateObject("bad")->AddComponent<Thrower>();
  world.CreateObject("good")->AddComponent<JournalingComponent>(j, "good");
  world.Frame();
  EXPECT_NE(std::find(j.lines.begin(), j.lines.end(), "good.Update"), j.lines.end());
  bool logged = false;
  // The level counts as well as the text: an exception that leaves a hook must be logged as an
  // error.
  for (const auto& l : Log::Captured())
    logged |= l.level == LogLevel::Error && l.text.find("boom") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(WorldFind, FindsActiveObjectsByNameAndTag) {
  World world;
  GameObject* a = world.CreateObject("target");
  a->SetTag("Goal");
  GameObject* hidden = world.CreateObject("hidden");
  hidden->SetActive(false);
  EXPECT_EQ(world.Find("target"), a);
  EXPECT_EQ(world.FindWithTag("Goal"), a);
  // Find passes over inactive objects and FindAny does not, which is the difference these two
  // lines fix.
  EXPECT_EQ(world.Find("hidden"), nullptr);
  EXPECT_EQ(world.FindAny("hidden"), hidden);
  EXPECT_EQ(world.FindObjectOfType<JournalingComponent>(), nullptr);
}

TEST(WorldScenes, LoadReplacesSceneObjectsButKeepsSurvivors) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  world.RegisterScene("one",
                      [&](World& w) { w.CreateObject("one-object")->AddComponent<JournalingComponent>(j, "one"); });
  world.RegisterScene("two",
                      [&](World& w) { w.CreateObject("two-object")->AddComponent<JournalingComponent>(j, "two"); });
  // Called between frames, LoadScene builds the scene before it returns, so no frame is needed
  // first.
  world.LoadScene("one");
  GameObject* keeper = world.CreateObject("keeper");
  // The keeper is made after scene "one" was loaded and would go with it if it were not marked
  // here.
  world.DontDestroyOnLoad(keeper);
  std::vector<std::string> loaded;
  bool twoAwakeWhenNotified = false;
  // Added after "one" was loaded, so the list of names should hold "two" alone.
  world.sceneLoaded().Add([&](const std::string& name) {
    loaded.push_back(name);
    // Looks in the journal at the moment of the call: listeners may rely on the new scene's
    // objects being awake already.
    twoAwakeWhenNotified = std::find(j.lines.begin(), j.lines.end(), "two.Awake") != j.lines.end();
  });
  world.Frame();

  world.LoadScene("two");
  EXPECT_EQ(world.activeSceneName(), "two");
  // The old scene's object is gone as soon as LoadScene returns, without waiting for a frame end
  // as Destroy does during play.
  EXPECT_EQ(world.Find("one-object"), nullptr);
  EXPECT_NE(world.Find("two-object"), nullptr);
  EXPECT_EQ(world.Find("keeper"), keeper);
  EXPECT_EQ(loaded, (Lines{"two"}));
  EXPECT_TRUE(twoAwakeWhenNotified);
}

TEST(WorldScenes, UnknownSceneIsLoggedAndNothingChanges) {
  World world;
  world.RegisterScene("one", [](World& w) { w.CreateObject("x"); });
  world.LoadScene("one");
  Log::ClearCapture();
  world.LoadScene("nowhere");
  EXPECT_EQ(world.activeSceneName(), "one");
  EXPECT_NE(world.Find("x"), nullptr);
  // Stops the test if nothing was logged, because calling back() on an empty container is
  // undefined.
  ASSERT_FALSE(Log::Captured().empty());
  EXPECT_NE(Log::Captured().back().text.find("nowhere"), std::string::npos);
}

TEST(WorldScenes, AsyncLoadClimbsToNinetyPercentThenActivates) {
  World world;
  world.RegisterScene("start", [](World&) {});
  world.RegisterScene("menu", [](World& w) { w.CreateObject("menu-object"); });
  world.LoadScene("start");
  auto op = world.LoadSceneAsync("menu");
  std::vector<float> progress;
  // The limit of ten frames ends the loop if the load never finishes; the size check below then
  // fails.
  while (!op->isDone && progress.size() < 10) {
    world.Frame();
    progress.push_back(op->progress);
  }
  // Three frames climb by 0.3 up to 0.9, and the fourth activates the scene and reports 1.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_FLOAT_EQ(progress[0], 0.3f);
  EXPECT_FLOAT_EQ(progress[1], 0.6f);
  EXPECT_FLOAT_EQ(progress[2], 0.9f);
  EXPECT_FLOAT_EQ(progress[3], 1.0f);
  EXPECT_EQ(world.activeSceneName(), "menu");
  EXPECT_NE(world.Find("menu-object"), nullptr);
}

TEST(WorldFrame, StepsRunInTheDocumentedOrder) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  PhysicsProbe physics(j);
  world.SetFixedStepper(&physics);
  world.SetDrawHook([&] { j.Add("7.draw"); });
  world.betweenFrames().Add([&] { j.Add("0.between-frames"); });
  // Hands the probe over to the world through a unique_ptr. The physics probe is passed as a plain
  // pointer and stays with the test.
  world.SetService(std::make_unique<ServiceProbe>(j));
  // This wait must arrive unchanged in the service's Poll, which writes it into the journal.
  world.SetNetworkWait(0.25);
  world.RegisterScene("first", [&](World& w) {
    w.CreateObject("probe")->AddComponent<FrameOrderProbe>(j);
    // Created after the probe, so its Update follows the probe's and still runs after the probe
    // has asked for its destruction.
    w.CreateObject("doomed")->AddComponent<JournalingComponent>(j, "doomed");
  });
  world.RegisterScene("next", [&](World&) { j.Add("9.scene-built"); });
  world.sceneLoaded().Add([&](const std::string& name) {
    // The listener also hears about "first", so it filters by name to keep the journal to the
    // change under test.
    if (name == "next") j.Add("9.scene-loaded");
  });
  world.LoadScene("first");
  world.Frame();  // frame 1: Start makes the waits; frame 2 resumes them
  j.Clear();
  world.Frame();
  // 1/60 s frames against 0.02 s physics steps: the second frame has exactly one step due.
  const Lines expected{"0.between-frames",
                       "2.physics",
                       "4.update",
                       "doomed.Update",
                       "5.service-poll wait " + std::to_string(0.25),
                       "5.sequence-next-frame",
                       "5.repeating-call",
                       "6.tween-complete",
                       "7.draw",
                       "8.sequence-end-of-frame",
                       "doomed.OnDisable",
                       "doomed.OnDestroy",
                       "9.scene-built",
                       "9.scene-loaded"};
  EXPECT_EQ(j.lines, expected);
}

TEST(WorldFrame, PhysicsStepsComeBeforeStart) {
  Journal j;  // outlives the world, whose end still calls OnDestroy
  World world;
  PhysicsProbe physics(j);
  world.SetFixedStepper(&physics);
  world.CreateObject("r")->AddComponent<JournalingComponent>(j, "r");
  // Removes the Awake and OnEnable lines written when the component was added.
  j.Clear();
  world.Frame();  // 1/60 s: no step yet (0.0167 < 0.02)
  world.Frame();  // 2/60 s: one step due
  // The step stands between the two updates: frame 1 had none due, and frame 2 runs its step ahead
  // of its Update.
  EXPECT_EQ(j.lines, (Lines{"r.Start", "r.Update", "2.physics", "r.Update"}));
  // Over a game second, 50 steps of 0.02 s.
  for (int i = 0; i < 58; ++i) world.Frame();
  // With the two frames above this makes 60 frames, one second, and 1 / 0.02 = 50 steps. Time left
  // over after a step must therefore carry on to later frames.
  EXPECT_EQ(physics.steps, 50);
}

TEST(WorldTime, FixedClockAndTimeScale) {
  World world;
  for (int i = 0; i < 60; ++i) world.Frame();
  EXPECT_NEAR(world.time().time, 1.0, 1e-9);
  EXPECT_EQ(world.time().frameCount, 60);
  // Affects the frames that follow. The next one moves scaled time by 0.5 / 60 s while the
  // unscaled clock still gains a full 1 / 60 s, for 61 frames in total.
  Time::SetTimeScale(0.5f);
  world.Frame();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 60);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
  EXPECT_NEAR(world.time().unscaledTime, 61.0 / 60, 1e-9);
}

TEST(WorldLifecycle, DestroyingOneComponentLeavesTheObjectAndItsOtherComponents) {
  Journal j;
  World world;
  GameObject* o = world.CreateObject("o");
  auto* first = o->AddComponent<JournalingComponent>(j, "first");
  o->AddComponent<JournalingComponent>(j, "second");
  world.Frame();
  j.Clear();
  // Destroys the component and not its object. As with objects, it takes effect at the end of the
  // frame, so "first" still gets one more Update.
  world.Destroy(first);
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"first.Update", "second.Update", "first.OnDisable", "first.OnDestroy"}));
  j.Clear();
  world.Frame();
  EXPECT_EQ(j.lines, (Lines{"second.Update"}));
  // The component must also be gone from its object's own list, not just from the updates.
  EXPECT_EQ(o->GetComponents<JournalingComponent>().size(), 1u);
  EXPECT_EQ(world.FindAny("o"), o);
}

namespace {
class ContactCounter : public Component {
 public:
  std::vector<std::string> others;

 protected:
  // Records the other object's name, or "?" for a contact that carries no object.
  void OnCollisionEnter(const Collision& c) override { others.push_back(c.gameObject ? c.gameObject->name() : "?"); }
};
}  // namespace

TEST(WorldCollisions, DeliveredToEnabledComponentsOfActiveObjectsOnly) {
  World world;
  GameObject* ball = world.CreateObject("ball");
  GameObject* goal = world.CreateObject("goal");
  auto* a = ball->AddComponent<ContactCounter>();
  auto* b = ball->AddComponent<ContactCounter>();
  Collision hit;
  hit.gameObject = goal;
  // Delivered during the call, so no frame is needed. Both components on the ball receive this
  // first one.
  world.SendCollisionEnter(*ball, hit);
  b->SetEnabled(false);
  world.SendCollisionEnter(*ball, hit);
  ball->SetActive(false);
  world.SendCollisionEnter(*ball, hit);
  // Of the three sends, a misses the one made while the ball was inactive, and b also misses the
  // one made while it was disabled.
  EXPECT_EQ(a->others, (std::vector<std::string>{"goal", "goal"}));
  EXPECT_EQ(b->others, (std::vector<std::string>{"goal"}));
}

TEST(WorldLifecycle, AnObjectWithoutComponentsIsFreedAtFrameEnd) {
  World world;
  // With no components there are no hooks to run, so the object has to be freed on its own account
  // and not as a result of tearing down a component.
  GameObject* bare = world.CreateObject("bare");
  Handle<GameObject> h(bare);
  world.Destroy(bare);
  world.Frame();
  EXPECT_FALSE(h);
  EXPECT_EQ(world.FindAny("bare"), nullptr);
}
