/*
 * Moves reports through two queues guarded by one mutex: Submit fills queued_, the writer thread
 * turns slices of it into committed batches, and the flusher thread makes those durable and runs
 * their callbacks. Both threads release the mutex around store calls and callbacks, so reports can
 * keep arriving meanwhile. Shutdown takes the same path: the writer first empties queued_, and the
 * flusher leaves only when nothing is queued, being written or committed.
 */
#include "promo/RedemptionBatcher.h"

#include <algorithm>
#include <utility>

namespace promo {

RedemptionBatcher::RedemptionBatcher(PromoStore& store, std::size_t maxBatch)
    : store_(store), maxBatch_(std::max<std::size_t>(maxBatch, 1)) {
  writer_ = std::thread([this] { Write(); });
  flusher_ = std::thread([this] { Flush(); });
}

RedemptionBatcher::~RedemptionBatcher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  writerWake_.notify_one();
  flusherWake_.notify_one();
  writer_.join();
  flusher_.join();
}

void RedemptionBatcher::Submit(RedemptionToRecord report, Done done) {
  std::lock_guard lock(mutex_);
  queued_.push_back({std::move(report), std::move(done)});
  // Only the step from empty to one needs a wake: with more queued, the writer was already
  // notified or checks the queue again before it sleeps.
  if (queued_.size() == 1) writerWake_.notify_one();
}

RecordOutcome RedemptionBatcher::Record(RedemptionToRecord report) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  RecordOutcome outcome = RecordOutcome::UnknownCode;
  std::exception_ptr error;
  Submit(std::move(report), [&](RecordOutcome o, std::exception_ptr e) {
    // Notified under the lock: this frame (and `finished`) may go the moment it is released.
    std::lock_guard lock(mutex);
    outcome = o;
    error = std::move(e);
    done = true;
    finished.notify_one();
  });
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
  return outcome;
}

void RedemptionBatcher::Write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // One batch at most waits for the flusher; the reports behind it wait to go in the next.
    writerWake_.wait(lock, [&] { return (!queued_.empty() && committed_.empty()) || (stop_ && queued_.empty()); });
    if (queued_.empty()) return;
    // With 1,300 queued and maxBatch_ 512, successive rounds take 512, 512 and 276, oldest first.
    const auto end = queued_.begin() + static_cast<std::ptrdiff_t>(std::min(queued_.size(), maxBatch_));
    Committed batch;
    batch.reports.assign(std::make_move_iterator(queued_.begin()), std::make_move_iterator(end));
    queued_.erase(queued_.begin(), end);
    // Set before the mutex is released: the batch is then in neither queue, and without this mark
    // a stopping flusher could exit with its callbacks never run.
    writing_ = true;
    lock.unlock();
    std::vector<RedemptionToRecord> rows;
    rows.reserve(batch.reports.size());
    for (const Pending& p : batch.reports) rows.push_back(p.report);
    try {
      batch.outcomes = store_.WriteRedemptions(rows);
      if (batch.outcomes.size() != rows.size())
        throw PromoStoreError("the store answered a batch with the wrong count");
    } catch (...) {
      batch.error = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    committed_.push_back(std::move(batch));
    flusherWake_.notify_one();
  }
}

void RedemptionBatcher::Flush() {
  std::unique_lock lock(mutex_);
  for (;;) {
    flusherWake_.wait(lock, [&] { return !committed_.empty() || (stop_ && queued_.empty() && !writing_); });
    if (committed_.empty()) return;
    std::vector<Committed> batches = std::move(committed_);
    committed_.clear();
    // committed_ is empty again, so the writer can commit its next batch while this one is being
    // flushed.
    writerWake_.notify_one();
    lock.unlock();
    // One flush puts every batch committed so far on disk.
    std::exception_ptr flushError;
    if (std::any_of(batches.begin(), batches.end(), [](const Committed& b) { return !b.error; })) {
      try {
        store_.Flush();
      } catch (...) {
        flushError = std::current_exception();
      }
    }
    for (Committed& batch : batches) {
      // A batch's own write error comes first; a failed flush fails the batches that had been
      // written.
      const std::exception_ptr error = batch.error ? batch.error : flushError;
      for (std::size_t i = 0; i < batch.reports.size(); ++i)
        batch.reports[i].done(error ? RecordOutcome::UnknownCode : batch.outcomes[i], error);
    }
    lock.lock();
  }
}

}  // namespace promo
