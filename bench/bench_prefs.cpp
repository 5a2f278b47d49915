// Preference store write costs on a real file (not :memory:): one committed write, and the first
// run's thousand keys written in one batch versus one commit each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/PrefsStore.h"
#include "system/TempFolder.h"

using engine::PrefsStore;

namespace {

// A store that fell back to memory would not time the disk, so the run is marked failed. The store
// is still returned, and the caller's timing loop then makes no passes.
std::unique_ptr<PrefsStore> OpenOnDisk(const engine::TempFolder& folder, benchmark::State& state) {
  auto store = PrefsStore::Open(folder.Path());
  if (!store->IsPersistent()) state.SkipWithError("store fell back to memory");
  return store;
}

// Built on the first call, which both callers make before their timed loops; entry 3 is
// "level_3_state" with "unlocked:21".
const std::vector<std::pair<std::string, std::string>>& ThousandEntries() {
  static const auto entries = [] {
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < 1000; ++i)
      list.emplace_back("level_" + std::to_string(i) + "_state", "unlocked:" + std::to_string(i * 7));
    return list;
  }();
  return entries;
}

void BM_PrefsSetInt(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  // Declared after the folder, so the store is destroyed first.
  auto store = OpenOnDisk(folder, state);
  int value = 0;
  // The value grows on each pass, so no write repeats the stored one.
  for (auto _ : state) store->SetInt("coins", ++value);
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond);

void BM_PrefsBatch1000(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  auto store = OpenOnDisk(folder, state);
  const auto& entries = ThousandEntries();
  for (auto _ : state) {
    // Lives for one pass, so its end is timed with the writes.
    PrefsStore::Batch batch(*store);
    for (const auto& [key, value] : entries) store->SetString(key, value);
  }
  // Counts keys, not passes, so the rate compares directly with BM_PrefsEachCommit1000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
}
BENCHMARK(BM_PrefsBatch1000)->Unit(benchmark::kMillisecond);

void BM_PrefsEachCommit1000(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  auto store = OpenOnDisk(folder, state);
  const auto& entries = ThousandEntries();
  // No Batch is open here; from the second pass on, the same keys are rewritten.
  for (auto _ : state)
    for (const auto& [key, value] : entries) store->SetString(key, value);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
}
BENCHMARK(BM_PrefsEachCommit1000)->Unit(benchmark::kMillisecond);

}  // namespace
