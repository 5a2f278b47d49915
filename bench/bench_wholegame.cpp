// The whole game as the bot plays it: one level from the menu back to the menu, with the shop
// before it and the offer chain after it, headless. The counter is game time over wall time.

#include <benchmark/benchmark.h>

#include <chrono>

#include "driver/WholeGameRun.h"
#include "system/Log.h"
#include "system/TempFolder.h"

namespace {

void BM_WholeGameLevel(benchmark::State& state) {
  engine::Log::SetStderr(false);
  engine::TempFolder folder("bendshot-bench");
  driver::WholeGameOptions options;
  options.seed = 4;
  options.dataDir = folder.Path();
  driver::WholeGameRun run(options);
  driver::LevelRecord record;
  // The boot and the first level are not menu to menu.
  if (const std::string failure = run.PlayLevel(record); !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const double before = run.GameSeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = run.PlayLevel(record);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gameSeconds += run.GameSeconds() - before;
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  state.counters["realtime_x"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
  state.counters["level"] = record.level + 1;
}
// The same thirty levels (2 to 31, designed and generated) every time, so runs compare.
BENCHMARK(BM_WholeGameLevel)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
