// The particle pool's frame: advance every piece and write its quad, as the window does each
// frame after a goal. The "allocs_per_frame" counter must read 0: the pool and the vertex buffer
// are sized once, and a frame only reuses them.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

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
    if (pool.alive() < pool.capacity() / 2) pool.Confetti({0, 1, 0}, {0, 1, 0.3f}, live);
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

}  // namespace
