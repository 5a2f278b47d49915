// Promo service costs: durable redemption reports on SQLite (each one on disk before its
// answer) with one reporter and with many at once, where reports share commits; and the
// code-table answer served from the cache.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "promo/PromoCodes.h"
#include "promo/PromoAnswers.h"
#include "promo/PromoService.h"
#include "promo/PromoStore.h"
#include "promo/RedemptionBatcher.h"
#include "system/TempFolder.h"

namespace {

struct ReportRig {
  engine::TempFolder folder{"bendshot-bench"};
  std::unique_ptr<promo::PromoStore> store;
  std::unique_ptr<promo::RedemptionBatcher> batcher;
  std::atomic<int> failures{0};
  std::atomic<int64_t> written{0};
};
std::unique_ptr<ReportRig> gRig;

std::vector<std::string> Digests(int n) {
  std::vector<std::string> digests;
  for (const auto& code : promo::NewPromoCodes(static_cast<std::size_t>(n)))
    digests.push_back(promo::PromoCodeDigest(code));
  return digests;
}

// "writes/s" is the durable writes per second of all reporting threads together (Google
// Benchmark's own items_per_second is per thread). Every report is a new (player, code) pair,
// so each one is a real insert.
void BM_PromoDurableReports(benchmark::State& state) {
  if (state.thread_index() == 0) {
    gRig = std::make_unique<ReportRig>();
    gRig->store = promo::OpenPromoStore({(gRig->folder.Path() / "promo.sqlite3").string(), ""});
    gRig->store->AddCodes("Bendshot", Digests(100));
    gRig->batcher = std::make_unique<promo::RedemptionBatcher>(*gRig->store);
  }
  const std::string player = "Guest_" + std::to_string(state.thread_index()) + "_";
  int64_t n = 0;
  std::chrono::steady_clock::time_point start;
  for (auto _ : state) {
    if (n == 0) start = std::chrono::steady_clock::now();
    const auto outcome = gRig->batcher->Record(
        {"Bendshot", player + std::to_string(n / 100), static_cast<int32_t>(n % 100), promo::UtcNow()});
    if (outcome != promo::RecordOutcome::Recorded) ++gRig->failures;
    ++gRig->written;
    ++n;
  }
  // Every thread has left its loop here (Google Benchmark waits for all of them).
  if (state.thread_index() == 0) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["writes/s"] = static_cast<double>(gRig->written) / seconds;
    if (gRig->failures) state.SkipWithError("a report was not recorded");
    gRig.reset();
  }
}
BENCHMARK(BM_PromoDurableReports)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The per-request work of the code-table answer once cached (form check, cache look-up).
void BM_PromoCodeTableFromCache(benchmark::State& state) {
  engine::TempFolder folder("bendshot-bench");
  auto store = promo::OpenPromoStore({(folder.Path() / "promo.sqlite3").string(), ""});
  store->AddCodes("Bendshot", Digests(100));
  store->SetCampaign(
      "Bendshot",
      {"k", "2024-05-01T12:00:00Z", {promo::ParseRewardOption("gold:500"), promo::ParseRewardOption("item:skin3")}});
  promo::PromoService service(*store, {});
  for (auto _ : state) benchmark::DoNotOptimize(service.CodeTable("namegame=Bendshot&NameGame=Bendshot"));
}
BENCHMARK(BM_PromoCodeTableFromCache);

}  // namespace
