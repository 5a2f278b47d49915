#pragma once
// Group commit for redemption reports. A durable commit costs one disk flush (about 0.2 ms
// here, and several ms while the disk is busy), which would cap the service near 4,000 reports
// a second if each report had its own. Reports queue up; one writer thread commits everything
// queued in one transaction, and one flusher thread puts the commits on disk
// (PromoStore::Flush). Each report is answered only once its commit is on disk.
//
// The two stages overlap: while one batch is flushed, the next is written, and a flush covers
// every batch committed before it began, so under load the disk is kept busy with one flush
// after another and each takes whatever came meanwhile. The writer stays at most one batch
// ahead of the flusher: more small commits would write the same pages again for nothing.
//
// No thread waits per report: a reporter hands its report in with a callback and is called
// back from the flusher, so reports in flight cost no threads of the caller's.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "promo/PromoStore.h"

namespace promo {

class RedemptionBatcher {
 public:
  // The report's outcome, or the store's error for its batch (then the outcome means nothing).
  using Done = std::function<void(RecordOutcome, std::exception_ptr)>;

  explicit RedemptionBatcher(PromoStore& store, std::size_t maxBatch = 512);
  // Finishes every report handed in (each is called back) before it returns.
  ~RedemptionBatcher();
  RedemptionBatcher(const RedemptionBatcher&) = delete;
  RedemptionBatcher& operator=(const RedemptionBatcher&) = delete;

  // Queues the report; `done` runs on the batcher's thread once it is on disk or has failed.
  // `done` must not throw and should be quick: it holds up the reports after it.
  void Submit(RedemptionToRecord report, Done done);

  // Blocks until the report is on disk; rethrows the store's error for its batch.
  RecordOutcome Record(RedemptionToRecord report);

 private:
  struct Pending {
    RedemptionToRecord report;
    Done done;
  };
  // A committed batch on its way to the disk: the write's outcomes, or its error.
  struct Committed {
    std::vector<Pending> reports;
    std::vector<RecordOutcome> outcomes;
    std::exception_ptr error;
  };

  void Write();
  void Flush();

  PromoStore& store_;
  const std::size_t maxBatch_;
  std::mutex mutex_;
  std::condition_variable writerWake_;   // reports came, the flusher took the last batch, or stop
  std::condition_variable flusherWake_;  // a batch was committed, or stop
  std::vector<Pending> queued_;
  std::vector<Committed> committed_;  // committed, not yet taken by the flusher
  bool writing_ = false;              // the writer holds a batch it has taken
  bool stop_ = false;
  std::thread writer_;
  std::thread flusher_;
};

}  // namespace promo
