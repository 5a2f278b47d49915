// The cost of the tween engine with a frame of little else: chains of short tweens remade every
// frame, as circling obstacles make them, and long tweens that only advance.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Tween.h"
#include "engine/World.h"

namespace {

// Each frame its step ends and makes the next step and a turn, dropping the turn before last.
class Circler : public engine::Component {
 public:
  void Next() {
    ++steps_;
    engine::Transform& tr = transform();
    const float a = static_cast<float>(steps_) * 0.01f;
    engine::Tween& turn = engine::TweenRotate(tr, engine::Vector3{0, a * engine::math::kRad2Deg, 0}, 0.2f);
    olderTurn_.Kill();
    olderTurn_ = lastTurn_;
    lastTurn_ = turn.Ref();
    engine::TweenMove(tr, engine::Vector3{std::cos(a), 0, std::sin(a)}, 0.001f)
        .OnComplete([self = engine::Handle<Circler>(this)] {
          if (self) self->Next();
        });
  }

 protected:
  void Start() override { Next(); }

 private:
  int steps_ = 0;
  engine::TweenRef lastTurn_, olderTurn_;
};

void BM_TweenChains(benchmark::State& state) {
  engine::World world;
  const auto n = state.range(0);
  for (int i = 0; i < n; ++i) world.CreateObject("circler")->AddComponent<Circler>();
  world.Frame();
  world.Frame();
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweenChains)->Arg(50)->Unit(benchmark::kMicrosecond);

// Long looping moves and turns: only the advance and apply of running tweens.
void BM_TweenAdvance(benchmark::State& state) {
  engine::World world;
  const auto n = state.range(0);
  for (int i = 0; i < n; ++i) {
    engine::Transform& tr = world.CreateObject("mover")->transform();
    engine::TweenMove(tr, engine::Vector3{1, 0, 0}, 2.0f).SetLoops(-1, engine::LoopType::Yoyo);
    engine::TweenRotate(tr, engine::Vector3{0, 90, 0}, 3.0f).SetLoops(-1, engine::LoopType::Yoyo);
  }
  world.Frame();
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_TweenAdvance)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
