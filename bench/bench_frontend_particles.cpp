// The particle pool's frame: advance every piece and write its quad, as the window does each
// frame after a goal; and a flying ball's trail, spin and bounce watch. The "allocs_per_frame"
// counter must read 0: the pool, the ring and the vertex buffers are sized once, and a frame
// only reuses them.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "frontend/BallMotion.h"
#include "frontend/ParticlePool.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// GCC sees the replaced pair through inlining and warns that free() meets new; they do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_ParticleFrame(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  const long start = allocations.load();
  frontend::ParticlePool pool(static_cast<std::size_t>(live));
  std::vector<float> quads;
  quads.reserve(pool.capacity() * frontend::ParticlePool::kFloatsPerParticle);
  const long before = allocations.load();
  std::int64_t frames = 0;
  long inFrames = 0;  // only the pool's work: the benchmark library itself may allocate in its loop
  for (auto _ : state) {
    const long frameStart = allocations.load(std::memory_order_relaxed);
    // A new burst whenever the last has settled, so the pool stays busy the whole run.
    if (pool.alive() < pool.capacity() / 2) {
      pool.Confetti({0, 1, 0}, {0, 1, 0.3f}, live - 20);
      pool.Puff({0, 0.5f, 2}, 20);  // a bounce's dust rides in the same pool
    }
    pool.Update(1 / 60.0f);
    quads.clear();
    pool.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
    benchmark::DoNotOptimize(quads.data());
    inFrames += allocations.load(std::memory_order_relaxed) - frameStart;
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
    const long frameStart = allocations.load(std::memory_order_relaxed);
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
    inFrames += allocations.load(std::memory_order_relaxed) - frameStart;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(inFrames) / static_cast<double>(frames);
  state.counters["trail_points"] = static_cast<double>(ring.size());
}
BENCHMARK(BM_BallTrailFrame);

}  // namespace
