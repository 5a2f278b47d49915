// The cost of one fixed physics step and of one ray cast on a board-like scene: 30 static boxes,
// 5 obstacles slid by game code every frame and 2 balls placed along their flight.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/PhysicsWorld.h"
#include "engine/Rigidbody.h"
#include "engine/World.h"

namespace {

using namespace engine;

struct Board {
  World world;
  PhysicsWorld physics;
  std::vector<GameObject*> movers;
  std::vector<GameObject*> balls;
  int frame = 0;

  Board() {
    world.SetFixedStepper(&physics);
    for (int i = 0; i < 30; ++i) {
      GameObject* o = world.CreateObject("wall");
      o->transform().SetPosition({static_cast<float>(i % 6) * 3 - 7.5f, 0.5f, static_cast<float>(i / 6) * 6 + 4});
      o->AddComponent<BoxCollider>()->SetSize({1, 1, 0.2f});
    }
    for (int i = 0; i < 5; ++i) {
      GameObject* o = world.CreateObject("slider");
      o->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
      movers.push_back(o);
    }
    for (int i = 0; i < 2; ++i) {
      GameObject* o = world.CreateObject("ball");
      o->AddComponent<SphereCollider>()->SetRadius(0.25f);
      o->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
      balls.push_back(o);
    }
  }

  // What game code does each frame before the step: slide the obstacles, place the balls.
  void Place() {
    const float t = static_cast<float>(frame++ % 300) / 60.0f;
    for (std::size_t i = 0; i < movers.size(); ++i)
      movers[i]->transform().SetPosition(
          {std::sin(t + static_cast<float>(i)) * 6, 0.5f, 7.0f + static_cast<float>(i) * 6});
    for (std::size_t i = 0; i < balls.size(); ++i)
      balls[i]->transform().SetPosition({std::sin(t * 2) * 3 * (i ? 1.0f : -1.0f), 0.5f, t * 6});
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Board board;
  for (int i = 0; i < 60; ++i) {  // warm up pairs and caches
    board.Place();
    board.physics.FixedStep(0.02f);
  }
  for (auto _ : state) {
    board.Place();
    board.physics.FixedStep(0.02f);
  }
}
BENCHMARK(BM_PhysicsStep);

void BM_Raycast(benchmark::State& state) {
  Board board;
  board.Place();
  board.physics.FixedStep(0.02f);
  RaycastHit hit;
  int hits = 0;
  for (auto _ : state) {
    hits += Physics::Raycast({0, 0.5f, 0}, {0.2f, 0, 1}, hit, 40) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hitRate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast);

}  // namespace
