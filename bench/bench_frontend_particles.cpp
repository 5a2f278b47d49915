// The particle pool's frame: advance every piece and write its quad, as the window does each
// frame after a goal. The "allocs_per_frame" counter must read 0: the pool and the vertex buffer
// are sized once, and a frame only reuses them.

#include <benchmark/benchmark.h>

#include <vector>

#include "frontend/ParticlePool.h"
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
    if (pool.alive() < pool.capacity() / 2) pool.Confetti({0, 1, 0}, {0, 1, 0.3f}, live);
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

}  // namespace
