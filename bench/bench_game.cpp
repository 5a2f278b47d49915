// The level as the game runs it: one frame with both balls in flight, and a whole level played
// headless against the opponent.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "level/AiManger.h"
#include "level/LevelEvents.h"
#include "level/PlayerInput.h"
#include "system/Log.h"
#include "system/TempFolder.h"
#include "engine/World.h"

namespace {

driver::DriverOptions LevelOptions(const engine::TempFolder& folder, int level, std::string_view script) {
  driver::DriverOptions options;
  options.dataDir = folder.Path();
  options.level = level;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  options.script = driver::ParseScript(script);
  return options;
}

// Level 1, both sides in the air: the flights are stretched so they last the whole benchmark.
void BM_InGameFrame(benchmark::State& state) {
  engine::Log::SetStderr(false);
  engine::TempFolder folder("bendshot-bench");
  driver::HeadlessDriver game(LevelOptions(folder, 1, ""));
  if (game.Prepare() != driver::kExitOk) {
    state.SkipWithError("level 1 did not start");
    return;
  }
  engine::World& world = game.world();
  for (int i = 0; i < 90; ++i) world.Frame();  // placed, trails back on, the opponent has waited
  PlayerInput* player = world.FindObjectOfType<PlayerInput>();
  AiManger* ai = world.FindObjectOfType<AiManger>();
  player->shotTime = ai->shotTime = 1e6f;
  world.input().QueueTouchDown({540, 960});
  world.input().QueueTouchUp();
  for (int i = 0; i < 900 && !(player->startRotate && ai->startRotate); ++i) world.Frame();
  if (!player->startRotate || !ai->startRotate) {
    state.SkipWithError("both balls did not take off");
    return;
  }
  for (auto _ : state) world.Frame();
}
BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMicrosecond);

// A player taps every two seconds; the run lasts until the level has ended (at most two
// minutes of game time). The counter is game time over wall time.
void BM_LevelSim(benchmark::State& state) {
  engine::Log::SetStderr(false);  // the game, not the terminal ("Sound Played" on every shot)
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::TempFolder folder("bendshot-bench");
    bool ended = false;
    const auto token = LevelEvents::OnEnded().Add([&](const LevelEvents::Ended&) { ended = true; });
    driver::HeadlessDriver game(LevelOptions(folder, 2, ""));
    game.Prepare();
    engine::World& world = game.world();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    int frame = 0;
    for (; !ended && frame < 120 * 60; ++frame) {
      if (frame % 120 == 90) {  // a tap every two seconds
        world.input().QueueTouchDown({540, 960});
        world.input().QueueTouchUp();
      }
      world.Frame();
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gameSeconds += frame / 60.0;
    state.PauseTiming();
    LevelEvents::OnEnded().Remove(token);
    state.ResumeTiming();
  }
  state.counters["realtime_x"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelSim)->Unit(benchmark::kMillisecond);

}  // namespace
