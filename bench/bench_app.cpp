// Start-up and economy costs: reading the packaged catalog, the profile load over a full store,
// and one payment.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "persistence/ScurityCore.h"
#include "system/PrefsStore.h"
#include "system/TempFolder.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"

namespace {

// The application objects over an on-disk store, with the packaged catalog read.
struct App {
  engine::TempFolder folder{"bendshot-bench"};
  // Members are destroyed in reverse order, so the store goes before the folder it was opened in.
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::Open(folder.Path());
  engine::ServiceKits kits{std::filesystem::path()};
  engine::World world;
  App() {
    // Both are made current before the application objects are created, so code that runs during
    // creation already finds them.
    engine::PrefsStore::SetCurrent(store.get());
    engine::ServiceKits::SetCurrent(&kits);
    content::CreateApplicationObjects(world);
    // This needs the objects created above, since it goes through their static instance. The
    // result can be empty, so BM_ProfileLoad tests it before use.
    InitializeDataScript::instance->IAP = VandrelCore::ReadIAP();
  }
  ~App() {
    // The player is static and would outlive this App; it is dropped while the store and kits are
    // still current.
    GameManager::Player.reset();
    engine::ServiceKits::SetCurrent(nullptr);
    engine::PrefsStore::SetCurrent(nullptr);
  }
};

void BM_ReadIAP(benchmark::State& state) {
  for (auto _ : state) {
    auto catalog = VandrelCore::ReadIAP();
    if (!catalog) state.SkipWithError("the packaged catalog failed its check");
    benchmark::DoNotOptimize(catalog);
  }
}
BENCHMARK(BM_ReadIAP)->Unit(benchmark::kMicrosecond);

// A store holding every profile key and all 78 items owned.
void BM_ProfileLoad(benchmark::State& state) {
  App app;
  if (!InitializeDataScript::instance->IAP) {
    state.SkipWithError("no catalog");
    return;
  }
  // A first, untimed load puts a player in place before items and gold are given.
  GameManager::instance->GetUserData();
  for (const auto& item : InitializeDataScript::instance->IAP->VI)
    EconomyScript::Instance->GivePlayerItem(item.ItemID, true);
  EconomyScript::Instance->GiveGold(1500, true);
  ScurityCore& s = GameManager::Scurity();
  for (const char* key : {"BestScore", "LegaResult", "Levels", "CounterContinue"}) s.Writing(key, "3");
  s.Writing("PromoCode", "_1_2_3");
  // Filling the store stays outside the loop, so only the repeated load is timed.
  for (auto _ : state) {
    GameManager::instance->GetUserData();
    benchmark::DoNotOptimize(GameManager::Player->Items.size());
  }
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMillisecond);

void BM_GiveGold(benchmark::State& state) {
  App app;
  // The folder is fresh, so payments run on a new profile, not the full one above.
  GameManager::instance->GetUserData();
  int notified = 0;
  // With a listener attached, the time of a payment includes notifying it.
  EconomyScript::Instance->EconomyChanged.Add([&] { ++notified; });
  for (auto _ : state) EconomyScript::Instance->GiveGold(1, true);
  benchmark::DoNotOptimize(notified);
}
BENCHMARK(BM_GiveGold)->Unit(benchmark::kMicrosecond);

}  // namespace
