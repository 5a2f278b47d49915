#pragma once
// Group commit for redemption reports. A durable commit costs one disk flush (about 0.2 ms
// here), which would cap the service near 4,000 reports a second if each report had its own.
// Reports that arrive while a commit is under way wait for it and then go together in the
// next transaction: each caller still returns only once its own report is on disk.
//
// Reporters that were in one batch send their next reports together once it is answered, but
// not at the same instant: the first to arrive would commit alone and the rest would wait for
// it, so batches would alternate between one report and all the others. A writer therefore
// waits a moment (at most `gather`, and never longer than the last commit took) until as many
// reports are waiting as were written or waiting when the last batch ended. A lone reporter
// never waits: there was only its own.
//
// A writer hands the writing on as soon as its batch is committed and only then waits for the
// store's disk flush (PromoStore::Flush), so the next batch is written while this one is
// flushed. Its reporters are answered after that flush.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "promo/PromoStore.h"

namespace promo {

class RedemptionBatcher {
 public:
  explicit RedemptionBatcher(PromoStore& store, std::size_t maxBatch = 512,
                             std::chrono::microseconds gather = std::chrono::microseconds(1000));

  // Blocks until the report is committed; rethrows the store's error for its batch.
  RecordOutcome Record(RedemptionToRecord report);

 private:
  // Each waiter sleeps on its own condition, so a commit wakes only the callers it finished
  // and the one that writes next, not every thread waiting.
  struct Pending {
    RedemptionToRecord report;
    RecordOutcome outcome = RecordOutcome::UnknownCode;
    std::exception_ptr error;
    bool done = false;
    bool writesNext = false;
    std::condition_variable wake;
  };

  // Waits (lock held by `lock`) for the reports of a batch like the last one to come in.
  void Gather(std::unique_lock<std::mutex>& lock, Pending& writer);
  static RecordOutcome Finish(const Pending& mine);

  PromoStore& store_;
  const std::size_t maxBatch_;
  const std::chrono::microseconds gather_;
  std::mutex mutex_;
  std::vector<Pending*> waiting_;
  bool writing_ = false;
  std::size_t expectedBatch_ = 1;
  std::chrono::steady_clock::duration lastCommit_{};
  Pending* gathering_ = nullptr;  // the writer in Gather(), woken when enough have come
};

}  // namespace promo
