// The interface's motion over a frame of a menu-sized screen: every widget asks how its panels
// come in, a button is pressed and let go, panels are hidden and shown again, and the gold
// figure counts up. The "allocs_per_frame" counter must read 0 once the lists have their room.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frontend/UiMotion.h"
#include "frontend/UiTheme.h"
#include "engine/Panel.h"
#include "engine/World.h"
#include "frontend_allocations.h"

namespace {

void BM_UiMotionFrame(benchmark::State& state) {
  const int perPanel = static_cast<int>(state.range(0));
  const long setupStart = bench_frontend::Allocations();
  engine::World world;
  engine::GameObject* canvas = world.CreateObject("Canvas");
  std::vector<engine::GameObject*> panels;
  std::vector<std::vector<engine::GameObject*>> widgets(4);
  for (int p = 0; p < 4; ++p) {
    engine::GameObject* panel = world.CreateObject("Panel" + std::to_string(p), &canvas->transform());
    panel->AddComponent<engine::Panel>();
    panels.push_back(panel);
    engine::GameObject* box = world.CreateObject("Box", &panel->transform());
    for (int i = 0; i < perPanel; ++i) widgets[p].push_back(world.CreateObject("W", &box->transform()));
  }
  auto* button = world.CreateObject("Button", &canvas->transform())->AddComponent<engine::Button>();
  auto* money = world.CreateObject("MoneyText", &canvas->transform())->AddComponent<engine::Text>();
  money->text = "1500";
  frontend::UiTheme theme;
  frontend::UiMotion motion(theme);
  const long setup = bench_frontend::Allocations() - setupStart;
  std::int64_t frames = 0;
  long inFrames = 0;
  int gold = 1500;
  for (auto _ : state) {
    const long start = bench_frontend::Allocations();
    motion.BeginFrame(1 / 60.0f, "Main");
    // Gold arrives twice a second; the third panel is hidden for a frame once a second.
    if (frames % 30 == 29) {
      gold += 150;
      money->text.clear();
      for (int g = gold; g > 0; g /= 10) money->text.insert(money->text.begin(), static_cast<char>('0' + g % 10));
    }
    for (int p = 0; p < 4; ++p) {
      if (p == 2 && frames % 60 == 59) continue;
      for (engine::GameObject* w : widgets[p]) benchmark::DoNotOptimize(motion.Appear(*w));
    }
    benchmark::DoNotOptimize(motion.Press(*button, frames % 20 < 5, {10, 10}));
    benchmark::DoNotOptimize(motion.Shown(*money, "MoneyText").size());
    motion.EndFrame();
    if (frames > 120) inFrames += bench_frontend::Allocations() - start;  // after the lists have grown
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(inFrames) / static_cast<double>(std::max<std::int64_t>(1, frames - 121));
  // The set-up allocates (the world and its objects): proof that the counting works.
  state.counters["allocs_setup"] = static_cast<double>(setup);
  state.counters["widgets"] = 4.0 * perPanel;
}
BENCHMARK(BM_UiMotionFrame)->Arg(25)->Arg(100);

}  // namespace
