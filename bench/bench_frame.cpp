// The cost of one frame of the engine loop with a busy scene.

#include <benchmark/benchmark.h>

#include "engine/World.h"

namespace {

class Spinner : public engine::Component {
 public:
  float angle = 0;

 protected:
  void Update() override {
    angle += 90 * engine::Time::deltaTime();
    if (angle > 360) angle -= 360;
  }
};

class Looper : public engine::Component {
 public:
  int laps = 0;
  engine::Sequence Loop() {
    for (;;) {
      co_await engine::NextFrame();
      ++laps;
    }
  }
};

// 1,000 objects each with an updating component, and 100 sequences resuming every frame.
void BM_FrameLoop(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 1000; ++i) world.CreateObject("spinner")->AddComponent<Spinner>();
  for (int i = 0; i < 100; ++i) {
    auto* looper = world.CreateObject("looper")->AddComponent<Looper>();
    looper->StartSequence(looper->Loop());
  }
  world.Frame();
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
