#include "promo/RedemptionBatcher.h"

#include <algorithm>

namespace promo {

RedemptionBatcher::RedemptionBatcher(PromoStore& store, std::size_t maxBatch, std::chrono::microseconds gather)
    : store_(store), maxBatch_(std::max<std::size_t>(maxBatch, 1)), gather_(gather) {}

void RedemptionBatcher::Gather(std::unique_lock<std::mutex>& lock, Pending& writer) {
  const std::size_t target = std::min(expectedBatch_, maxBatch_);
  if (waiting_.size() >= target) return;
  const auto until =
      std::chrono::steady_clock::now() + std::min<std::chrono::steady_clock::duration>(gather_, lastCommit_);
  gathering_ = &writer;
  writer.wake.wait_until(lock, until, [&] { return waiting_.size() >= target; });
  gathering_ = nullptr;
}

RecordOutcome RedemptionBatcher::Record(RedemptionToRecord report) {
  Pending mine;
  mine.report = std::move(report);
  std::unique_lock lock(mutex_);
  waiting_.push_back(&mine);
  if (gathering_ && waiting_.size() >= std::min(expectedBatch_, maxBatch_)) gathering_->wake.notify_one();
  if (writing_)
    mine.wake.wait(lock, [&] { return mine.done || mine.writesNext; });
  else
    writing_ = true;
  if (mine.done) return Finish(mine);

  // This caller writes everything waiting now (up to the batch size). It is at the front of
  // the queue, so its own report is among it.
  Gather(lock, mine);
  const std::size_t take = std::min(waiting_.size(), maxBatch_);
  std::vector<Pending*> batch(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(take));
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(take));
  lock.unlock();
  std::vector<RedemptionToRecord> rows;
  rows.reserve(batch.size());
  for (const Pending* p : batch) rows.push_back(p->report);
  std::vector<RecordOutcome> outcomes;
  std::exception_ptr error;
  const auto started = std::chrono::steady_clock::now();
  try {
    outcomes = store_.WriteRedemptions(rows);
    if (outcomes.size() != rows.size()) throw PromoStoreError("the store answered a batch with the wrong count");
  } catch (...) {
    error = std::current_exception();
  }
  const auto took = std::chrono::steady_clock::now() - started;
  lock.lock();
  // The reporters of this batch and those that came while it was written: as many as are
  // likely to report again together.
  expectedBatch_ = batch.size() + waiting_.size();
  lastCommit_ = took;
  // The next batch is written while this one is flushed to disk.
  if (waiting_.empty()) {
    writing_ = false;
  } else {
    waiting_.front()->writesNext = true;
    waiting_.front()->wake.notify_one();
  }
  lock.unlock();
  if (!error) {
    try {
      store_.Flush();
    } catch (...) {
      error = std::current_exception();
    }
  }
  lock.lock();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (error)
      batch[i]->error = error;
    else
      batch[i]->outcome = outcomes[i];
    batch[i]->done = true;
    if (batch[i] != &mine) batch[i]->wake.notify_one();
  }
  return Finish(mine);
}

RecordOutcome RedemptionBatcher::Finish(const Pending& mine) {
  if (mine.error) std::rethrow_exception(mine.error);
  return mine.outcome;
}

}  // namespace promo
