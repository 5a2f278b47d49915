// The particle pool's frame: advance every piece and write its quad, as the window does each
// frame after a goal; a flying ball's trail, spin and bounce watch; and the pick-up, board and
// surprise box effects' frame. The "allocs_per_frame" counter must read 0: the pool, the ring and
// the vertex buffers are sized once, and a frame only reuses them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "frontend/BallMotion.h"
#include "frontend/BoardSlide.h"
#include "frontend/ParticlePool.h"
#include "frontend/PickupWatch.h"
#include "frontend/ScreenEffects.h"
#include "frontend/UiLayout.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "frontend_allocations.h"

namespace {

void BM_ParticleFrame(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  const long start = bench_frontend::Allocations();
  frontend::ParticlePool pool(static_cast<std::size_t>(live));
  std::vector<float> quads;
  quads.reserve(pool.capacity() * frontend::ParticlePool::kFloatsPerParticle);
  const long before = bench_frontend::Allocations();
  std::int64_t frames = 0;
  long inFrames = 0;  // only the pool's work: the benchmark library itself may allocate in its loop
  for (auto _ : state) {
    const long frameStart = bench_frontend::Allocations();
    // A new burst whenever the last has settled, so the pool stays busy the whole run.
    if (pool.alive() < pool.capacity() / 2) {
      pool.Confetti({0, 1, 0}, {0, 1, 0.3f}, live - 20);
      pool.Puff({0, 0.5f, 2}, 20);  // a bounce's dust rides in the same pool
    }
    pool.Update(1 / 60.0f);
    quads.clear();
    pool.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
    benchmark::DoNotOptimize(quads.data());
    inFrames += bench_frontend::Allocations() - frameStart;
    ++frames;
  }
  // The set-up allocates (the pool and the buffer): proof that the counting works.
  state.counters["allocs_setup"] = static_cast<double>(before - start);
  state.counters["allocs_per_frame"] = static_cast<double>(inFrames) / static_cast<double>(frames);
  state.counters["particles"] = static_cast<double>(live);
}
BENCHMARK(BM_ParticleFrame)->Arg(180)->Arg(1024);

// A flying ball's frame in the window: a new trail point, the old ones aged out, the spin turned
// on, the bounce watch fed, and the ribbon written. "allocs_per_frame" must read 0 here too.
void BM_BallTrailFrame(benchmark::State& state) {
  frontend::TrailRing ring;
  frontend::BounceWatch bounce;
  glm::quat spin{1, 0, 0, 0};
  std::vector<float> ribbon;
  ribbon.reserve((frontend::TrailRing::kCapacity + 1) * 6 * 9);
  glm::vec3 at{0, 0.5f, 0};
  double now = 0;
  long inFrames = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const long frameStart = bench_frontend::Allocations();
    now += 1 / 60.0;
    const glm::vec3 step{0.02f * static_cast<float>(std::sin(now * 3)), 0, 0.2f};
    at = frames % 90 == 0 ? glm::vec3(0, 0.5f, 0) : at + step;  // back on the tee now and then
    spin = frontend::Roll(spin, step, 0.25f);
    glm::vec3 hit;
    benchmark::DoNotOptimize(bounce.Feed(at, now, hit));
    ring.Push(at, now);
    ring.DropOlderThan(now, 0.4);
    ribbon.clear();
    frontend::AppendTrailRibbon(ring, at, now, 0.4, 0.15f, {1, 0.4f, 0.4f, 1}, {0, 3, -6}, ribbon);
    benchmark::DoNotOptimize(ribbon.data());
    inFrames += bench_frontend::Allocations() - frameStart;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(inFrames) / static_cast<double>(frames);
  state.counters["trail_points"] = static_cast<double>(ring.size());
}
BENCHMARK(BM_BallTrailFrame);

engine::GameObject* Picture(engine::World& world, engine::Transform& canvas, const char* name, const char* sprite) {
  engine::GameObject* o = world.CreateObject(name, &canvas);
  o->AddComponent<engine::RectTransform>();
  o->AddComponent<engine::Image>()->sprite = sprite;
  return o;
}

// A level's frame of the pick-up, board and box effects: the scene walk's look at every object,
// the board in view, and the flights and the wobble over the layout (built outside the count:
// it is the UI pass's, not the effects'). A coin is taken every tenth frame, so eight or so
// flights are in the air at once, and the box reads full the whole run.
void BM_EffectsFrame(benchmark::State& state) {
  const auto objects = static_cast<int>(state.range(0));
  engine::World world;
  engine::GameObject* cam = world.CreateObject("Main Camera");
  engine::Camera* camera = cam->AddComponent<engine::Camera>();
  engine::GameObject* holder = world.CreateObject("LevelHolder");
  std::vector<engine::GameObject*> drawn;
  for (int i = 0; i < objects; ++i) {
    engine::GameObject* o = world.CreateObject("Part", &holder->transform());
    o->transform().SetPosition({0, 0, static_cast<float>(i % 54)});
    o->SetTag(i % 9 == 0 ? "Gold" : i % 17 == 0 ? "Key" : i == 1 ? "Ball" : "Untagged");
    drawn.push_back(o);
  }
  engine::GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  Picture(world, canvas->transform(), "GoldIcon", "coin");
  for (const char* b : {"Balloon1", "Balloon2", "Balloon3"}) Picture(world, canvas->transform(), b, "balloon_full");
  Picture(world, canvas->transform(), "SurpiseBoxPicture", "gift");
  engine::GameObject* label = world.CreateObject("SliderText", &canvas->transform());
  label->AddComponent<engine::RectTransform>();
  label->AddComponent<engine::Text>()->text = "100 %";

  frontend::UiLayout layout;
  frontend::PickupWatch watch;
  frontend::ScreenEffects effects;
  frontend::BoardSlide slide;
  const std::vector<frontend::TakenPickup> none;
  const std::vector<frontend::TakenPickup> one = {{frontend::PickupKind::Gold, {0, 0, 5}, {270, 400}, true}};
  std::int64_t frames = 0;
  long inFrames = 0;
  for (auto _ : state) {
    const double now = static_cast<double>(frames) / 60;
    camera->transform().SetPosition({2, 7, static_cast<float>(frames % 600) / 10 - 6});
    layout.Build(world, 540, 960);
    const long frameStart = bench_frontend::Allocations();
    slide.Update(world, camera, now);
    watch.BeginFrame();
    for (engine::GameObject* o : drawn) {
      const engine::Vector3 p = o->transform().position();
      watch.See(*o, {p.x, p.y, p.z});
    }
    benchmark::DoNotOptimize(watch.EndFrame().size());
    effects.Update(frames % 10 == 0 ? one : none, layout, now, 540, 960);
    benchmark::DoNotOptimize(effects.items().data());
    inFrames += bench_frontend::Allocations() - frameStart;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(inFrames) / static_cast<double>(frames);
  state.counters["flights_in_air"] = static_cast<double>(effects.items().size());
}
BENCHMARK(BM_EffectsFrame)->Arg(200);

}  // namespace
