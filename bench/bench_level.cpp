// Level play: the opponent's whole bend search on a busy board, and the heap traffic of aiming.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "level/AiManger.h"
#include "level/PlayerInput.h"
#include "engine/Collider.h"
#include "engine/LineRenderer.h"
#include "engine/PhysicsWorld.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"
#include "engine/World.h"

// Every heap allocation of the program goes through here; only those made while `counting` is
// set are counted, so the benchmark library's own bookkeeping stays out of the figure.
namespace {
std::atomic<bool> counting{false};
std::atomic<long long> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::Vector3;

// A stage board as busy as the designed ones: a goal with its posts and bar, a wall right across
// the straight line, and obstacles strewn over both sides, so the search has to go round.
void BuildBusyBoard(engine::World& world) {
  auto block = [&](const char* tag, Vector3 at, Vector3 size) {
    engine::GameObject* o = world.CreateObject(tag);
    o->SetTag(tag);
    o->transform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
  };
  block("Goal", Vector3(0, 0, 10), Vector3(3, 2, 1));
  block("GoalBoardObstacle", Vector3(-1.7f, 0, 10), Vector3(0.2f, 2.4f, 0.2f));
  block("GoalBoardObstacle", Vector3(1.7f, 0, 10), Vector3(0.2f, 2.4f, 0.2f));
  block("GoalBoardObstacle", Vector3(0, 1.2f, 10), Vector3(3.6f, 0.2f, 0.2f));
  block("Obstacle", Vector3(0, 0, 5), Vector3(2.4f, 3, 0.5f));  // a wall in front of the straight shot
  engine::Random layout(99);
  for (int i = 0; i < 15; ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    block(i % 3 ? "Obstacle" : "ObstacleMove", Vector3(side * layout.Range(2.5f, 6.0f), 0, layout.Range(1.5f, 8.5f)),
          Vector3(0.6f, 2, 0.6f));
  }
  block("Ball", Vector3(3, 0, 0), Vector3(0.5f, 0.5f, 0.5f));  // the other ball at its tee
}

void BM_AiSearch(benchmark::State& state) {
  auto store = engine::PrefsStore::OpenInMemory();
  engine::PrefsStore::SetCurrent(store.get());
  engine::PhysicsWorld physics;
  engine::World world;
  world.SetFixedStepper(&physics);
  BuildBusyBoard(world);
  AiManger* ai = nullptr;
  world.Build([&] {
    engine::GameObject* ball = world.CreateObject("AiBall");
    ball->SetTag("Ball");
    ball->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<engine::Rigidbody>()->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    ai = world.CreateObject("Opponent")->AddComponent<AiManger>();
    ai->AiSettings = {AiSettings{MetaData::SpecialClasses::AiData{1, 0, 1, 0}}};
    ai->BallObject = ball;
    ai->point1 = world.CreateObject("a1");
    ai->point2 = world.CreateObject("a2");
    ai->point3 = world.CreateObject("a3");
    ai->point4 = world.CreateObject("a4");
  });
  ai->Initialize(Vector3(0, 0, 0), Vector3(0, 0, 10));
  world.Frame();
  for (auto _ : state) {
    ai->BoardChecked = false;
    ai->foundPath = false;
    ai->MakeMistakeThisShot = false;
    ai->GetInput();
    benchmark::DoNotOptimize(ai->AiInput);
  }
  state.counters["bend"] = ai->AiInput;
  state.counters["found"] = ai->foundPath ? 1 : 0;
  engine::PrefsStore::SetCurrent(nullptr);
}
BENCHMARK(BM_AiSearch)->Unit(benchmark::kMicrosecond);

// 600 frames of the player aiming with the finger moving every frame (preview redrawn, markers
// bent); the figure is the heap allocations made during those frames.
void BM_AimingAllocs(benchmark::State& state) {
  auto store = engine::PrefsStore::OpenInMemory();
  engine::PrefsStore::SetCurrent(store.get());
  engine::World world;
  world.input().SetScreenSize(1080, 1920);
  PlayerInput* input = nullptr;
  world.Build([&] {
    engine::GameObject* ball = world.CreateObject("Ball");
    input = world.CreateObject("Shot")->AddComponent<PlayerInput>();
    input->BallObject = ball;
    input->BallBody = ball->AddComponent<engine::Rigidbody>();
    input->BallTrail = ball->AddComponent<engine::TrailRenderer>();
    input->PathlineRenderer = world.CreateObject("Line")->AddComponent<engine::LineRenderer>();
    input->point1 = world.CreateObject("p1");
    input->point2 = world.CreateObject("p2");
    input->point3 = world.CreateObject("p3");
    input->point4 = world.CreateObject("p4");
  });
  input->Initialize(Vector3(0, 0, 0), Vector3(0, 0, 10));
  input->MoveState(true);
  for (int i = 0; i < 40; ++i) world.Frame();  // placement settles, its trail sequence ends

  constexpr int kFrames = 600;
  long long lastCount = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The driver's side: every touch event of the run is queued up front.
    world.input().QueueTouchDown({540, 900});
    for (int i = 1; i <= kFrames; ++i) world.input().QueueTouchMove({540.0f + static_cast<float>(i % 300) * 2, 900});
    world.input().QueueTouchCancel();
    world.Frame();  // the touch begins: the preview is shown
    state.ResumeTiming();

    allocations = 0;
    counting = true;
    for (int i = 0; i < kFrames; ++i) world.Frame();
    counting = false;
    lastCount = allocations.load();

    state.PauseTiming();
    world.Frame();  // the cancel: no shot
    world.Frame();
    state.ResumeTiming();
  }
  state.counters["allocs"] = static_cast<double>(lastCount);
  engine::PrefsStore::SetCurrent(nullptr);
}
BENCHMARK(BM_AimingAllocs)->Unit(benchmark::kMillisecond);

}  // namespace
