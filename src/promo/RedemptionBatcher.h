#pragma once
// Group commit for redemption reports. A durable commit costs one disk flush (about 0.2 ms
// here), which would cap the service near 4,000 reports a second if each report had its own.
// Reports that arrive while a commit is under way wait for it and then go together in the
// next transaction: each caller still returns only once its own report is on disk.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "promo/PromoStore.h"

namespace promo {

class RedemptionBatcher {
 public:
  explicit RedemptionBatcher(PromoStore& store, std::size_t maxBatch = 512);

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

  PromoStore& store_;
  const std::size_t maxBatch_;
  std::mutex mutex_;
  std::vector<Pending*> waiting_;
  bool writing_ = false;
};

}  // namespace promo
