#include "promo/RedemptionBatcher.h"

#include <algorithm>

namespace promo {

RedemptionBatcher::RedemptionBatcher(PromoStore& store, std::size_t maxBatch)
    : store_(store), maxBatch_(std::max<std::size_t>(maxBatch, 1)) {}

RecordOutcome RedemptionBatcher::Record(RedemptionToRecord report) {
  Pending mine;
  mine.report = std::move(report);
  std::unique_lock lock(mutex_);
  waiting_.push_back(&mine);
  while (!mine.done) {
    if (writing_) {
      committed_.wait(lock);
      continue;
    }
    // Nobody is writing: this caller commits everything waiting (up to the batch size).
    writing_ = true;
    const std::size_t take = std::min(waiting_.size(), maxBatch_);
    std::vector<Pending*> batch(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(take));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(take));
    lock.unlock();
    std::vector<RedemptionToRecord> rows;
    rows.reserve(batch.size());
    for (const Pending* p : batch) rows.push_back(p->report);
    std::vector<RecordOutcome> outcomes;
    std::exception_ptr error;
    try {
      outcomes = store_.RecordRedemptions(rows);
      if (outcomes.size() != rows.size()) throw PromoStoreError("the store answered a batch with the wrong count");
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (error)
        batch[i]->error = error;
      else
        batch[i]->outcome = outcomes[i];
      batch[i]->done = true;
    }
    writing_ = false;
    committed_.notify_all();
  }
  if (mine.error) std::rethrow_exception(mine.error);
  return mine.outcome;
}

}  // namespace promo
