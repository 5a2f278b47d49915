// Start-up to the menu: the first run's defaults (a thousand recipes in one transaction) and
// the whole headless boot from an empty data folder to the menu.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "driver/BendshotMain.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "app/InitializeDataScript.h"
#include "content/ApplicationObjects.h"
#include "content/GameContent.h"
#include "menu/MainMenuManger.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "system/TempFolder.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"

namespace {

// Standard error goes to /dev/null while it lives: a terminal's speed is not the game's.
struct QuietStderr {
  int saved = dup(STDERR_FILENO);
  QuietStderr() {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
};

// FirstInitialize on a fresh on-disk store, committed, its recipe lines going to the log file
// as in the game.
void BM_FirstInitialize(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  auto store = engine::PrefsStore::Open(folder.Path());
  engine::ServiceKits kits{std::filesystem::path()};
  engine::PrefsStore::SetCurrent(store.get());
  engine::ServiceKits::SetCurrent(&kits);
  engine::Log::OpenFile(folder.Path() / "bendshot.log");
  engine::Log::SetStderr(false);
  {
    engine::World world;
    content::CreateApplicationObjects(world);
    InitializeDataScript::instance->IAP = VandrelCore::ReadIAP();
    GameManager::instance->GetUserData();
    MainMenuManger* menu = nullptr;
    world.Build([&] {
      menu = world.CreateObject("MainMenuManger")->AddComponent<MainMenuManger>();
      menu->LevelsData = content::GameContent::Shared().MakeLevelBuilder();
    });
    for (auto _ : state) {
      state.PauseTiming();
      store->DeleteAll();
      state.ResumeTiming();
      menu->FirstInitialize();
    }
    if (store->Keys().size() < 1012) state.SkipWithError("the defaults were not all written");
  }
  GameManager::Player.reset();
  engine::Log::SetStderr(true);
  engine::Log::CloseFile();
  engine::ServiceKits::SetCurrent(nullptr);
  engine::PrefsStore::SetCurrent(nullptr);
}
BENCHMARK(BM_FirstInitialize)->Unit(benchmark::kMillisecond);

// `bendshot --headless` from an empty data folder until the menu has started (its first frame
// in scene "Main"), on the fixed clock: process CPU time.
void BM_BootToMenu(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  const auto script = folder.Path() / "menu.txt";
  std::ofstream(script) << "until scene Main 10\nframes 1\n";
  (void)content::GameContent::Shared();  // the designer data, read once per process
  QuietStderr quiet;
  int run = 0;
  for (auto _ : state) {
    const std::string data = (folder.Path() / ("data" + std::to_string(run++))).string();
    const char* argv[] = {"bendshot", "--headless", "--data-dir", data.c_str(), "--script", script.c_str()};
    if (BendshotMain(6, argv) != 0) state.SkipWithError("the boot failed");
  }
}
BENCHMARK(BM_BootToMenu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
