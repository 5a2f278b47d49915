// The promo service's smaller parts: codes, the rate limit, group commit.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "system/Crypto.h"
#include "promo/PromoAnswers.h"
#include "promo/PromoCodes.h"
#include "promo/RateLimiter.h"
#include "promo/RedemptionBatcher.h"

namespace {

TEST(PromoCodes, CodesAreDistinctLongAndFromTheAlphabet) {
  const auto codes = promo::NewPromoCodes(500);
  ASSERT_EQ(codes.size(), 500u);
  std::set<std::string> distinct(codes.begin(), codes.end());
  EXPECT_EQ(distinct.size(), 500u);
  std::set<char> seen;
  for (const auto& code : codes) {
    EXPECT_EQ(code.size(), promo::kDefaultCodeLength);
    for (const char c : code) {
      EXPECT_NE(promo::kCodeAlphabet.find(c), std::string_view::npos) << code;
      seen.insert(c);
    }
  }
  // 8000 draws leave no letter of 31 unused unless the draw is broken.
  EXPECT_EQ(seen.size(), promo::kCodeAlphabet.size());
  EXPECT_EQ(promo::NewPromoCodes(1, 40).at(0).size(), 40u);
  EXPECT_THROW(promo::NewPromoCodes(1, 4), std::invalid_argument);
  EXPECT_EQ(promo::PromoCodeDigest("abc"), engine::Md5Hex("abc"));
}

TEST(PromoRewards, SpecsBecomeTheGamesRewardEntries) {
  const auto gold = promo::ParseRewardOption("gold:500");
  EXPECT_EQ(gold, (promo::PromoReward{MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold,
                                      MetaData::TypeItem::none, 500}));
  const auto skin = promo::ParseRewardOption("item:skin3");
  EXPECT_EQ(skin, (promo::PromoReward{MetaData::Category::VirtualItem, MetaData::VirtualCurrency::None,
                                      MetaData::TypeItem::skin3, 1}));
  for (const char* bad :
       {"gold", "gold:", "gold:-5", "gold:0", "gold:5x", "item:", "item:none", "item:Skin3", "gems:5", ""})
    EXPECT_THROW(promo::ParseRewardOption(bad), std::invalid_argument) << bad;
  EXPECT_EQ(promo::ParseRewardListJson(promo::RewardListJson({gold, skin})), (std::vector{gold, skin}));
  for (const char* bad : {"{}", "[{\"category\":1}]", "[1]", "nonsense"})
    EXPECT_THROW(promo::ParseRewardListJson(bad), std::invalid_argument) << bad;
  // A damaged row of the service's own database is refused, not followed down 100,000 levels.
  const std::string deep = "[{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"category\":1}]";
  try {
    promo::ParseRewardListJson(deep);
    ADD_FAILURE() << "a deep reward list was read";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "reward list: nesting deeper than 128 levels");
  }
}

TEST(PromoRateLimiter, EachAddressHasItsOwnBucketThatRefills) {
  using Clock = promo::RateLimiter::Clock;
  promo::RateLimiter limiter(2.0, 3);  // 3 at once, then 2 a second
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", t0));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", t0));
  EXPECT_TRUE(limiter.Allow("10.0.0.2", t0));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", t0 + std::chrono::milliseconds(400)));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", t0 + std::chrono::milliseconds(510)));
  // A long pause refills to the burst, not beyond.
  const auto later = t0 + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", later));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", later));
}

// Neighbours share their network's bucket: an attacker with a block of IPv4 addresses or a
// /64 of IPv6 ones is held to `networkShare` times one address.
TEST(PromoRateLimiter, AddressesOfOneNetworkShareItsBucket) {
  using Clock = promo::RateLimiter::Clock;
  const Clock::time_point t0 = Clock::now();
  struct Case {
    std::vector<std::string> neighbours;  // one /24 or /64
    std::string outsider;
  };
  for (const Case& c :
       std::vector<Case>{{{"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "10.0.1.1"},
                         {{"2001:db8:0:1::1", "2001:db8:0:1::2", "2001:db8:0:1:ffff::3"}, "2001:db8:0:2::1"}}) {
    promo::RateLimiter limiter(1.0, 1, 2);  // one at once per address, two per network
    EXPECT_TRUE(limiter.Allow(c.neighbours[0], t0));
    EXPECT_TRUE(limiter.Allow(c.neighbours[1], t0));
    EXPECT_EQ(limiter.Wait(c.neighbours[2], t0), 1) << c.neighbours[2] << ": a fresh address of a spent network";
    EXPECT_TRUE(limiter.Allow(c.outsider, t0));
    EXPECT_TRUE(limiter.Allow(c.neighbours[2], t0 + std::chrono::milliseconds(600))) << "the network refilled";
  }
}

TEST(PromoRateLimiter, WaitIsTheTimeToTheNextToken) {
  using Clock = promo::RateLimiter::Clock;
  const Clock::time_point t0 = Clock::now();
  for (const auto& [perSecond, seconds] :
       std::vector<std::pair<double, int>>{{0.1, 10}, {0.3, 4}, {2, 1}, {1e-6, 86400}}) {
    promo::RateLimiter limiter(perSecond, 1);
    EXPECT_EQ(limiter.Wait("10.0.0.1", t0), 0);
    EXPECT_EQ(limiter.Wait("10.0.0.1", t0), seconds) << perSecond;
  }
}

TEST(PromoRateLimiter, NetworksAreTheFirst24Or64Bits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"203.0.113.77", "203.0.113.0/24"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"::1", "::/64"},
      {"-", ""},
      {"not an address", ""},
      {"203.0.113.777", ""},
  };
  for (const auto& [address, network] : cases) EXPECT_EQ(promo::RateLimiter::NetworkOf(address), network) << address;
}

TEST(PromoRateLimiter, ManyAddressesDoNotGrowTheTableWithoutEnd) {
  using Clock = promo::RateLimiter::Clock;
  promo::RateLimiter limiter(1.0, 2);
  const Clock::time_point t0 = Clock::now();
  EXPECT_TRUE(limiter.Allow("busy", t0));
  EXPECT_TRUE(limiter.Allow("busy", t0));
  std::size_t largest = 0;
  for (std::size_t i = 0; i < promo::RateLimiter::kMaxAddresses + 10; ++i) {
    EXPECT_TRUE(limiter.Allow("a" + std::to_string(i), t0 + std::chrono::seconds(10)));
    if (i % 1024 == 0 || i > promo::RateLimiter::kMaxAddresses - 2) largest = std::max(largest, limiter.Size());
  }
  EXPECT_LE(largest, promo::RateLimiter::kMaxAddresses);
  EXPECT_LE(limiter.Size(), promo::RateLimiter::kMaxAddresses);
}

// A store that records how the reports arrived and takes as long as a disk flush.
class SlowStore : public promo::PromoStore {
 public:
  std::vector<int32_t> AddCodes(const std::string&, const std::vector<std::string>&) override { return {}; }
  std::vector<promo::CodeDigest> Codes(const std::string&) override { return {}; }
  void SetCampaign(const std::string&, const promo::Campaign&) override {}
  std::optional<promo::Campaign> CurrentCampaign(const std::string&) override { return std::nullopt; }
  std::vector<promo::RecordOutcome> RecordRedemptions(const std::vector<promo::RedemptionToRecord>& batch) override {
    {
      std::unique_lock lock(gateMutex);
      sizes.push_back(batch.size());
      if (sizes.size() == 1) gateChanged.wait(lock, [&] { return !holdFirst; });
    }
    std::this_thread::sleep_for(commit);
    ++batches;
    if (failNext.exchange(false)) throw promo::PromoStoreError("disk full");
    std::vector<promo::RecordOutcome> out;
    for (const auto& r : batch)
      out.push_back(r.codeId % 2 ? promo::RecordOutcome::Repeated : promo::RecordOutcome::Recorded);
    std::lock_guard lock(gateMutex);
    ++commitsDone;
    for (const auto& r : batch) commitOf[r.codeId] = commitsDone;
    return out;
  }
  // Puts on disk every commit finished before it began.
  void Flush() override {
    int covers = 0;
    {
      std::unique_lock lock(gateMutex);
      covers = commitsDone;
      ++flushesStarted;
      gateChanged.notify_all();
      if (flushesStarted == 1) gateChanged.wait(lock, [&] { return !holdFirstFlush; });
    }
    std::this_thread::sleep_for(flush);
    if (failNextFlush.exchange(false)) throw promo::PromoStoreError("I/O error");
    std::lock_guard lock(gateMutex);
    onDisk = std::max(onDisk, covers);
  }
  std::vector<promo::Redemption> Redemptions(const std::string&, const std::optional<std::string>&,
                                             std::optional<int32_t>) override {
    return {};
  }
  int64_t Revision(const std::string&) override { return 0; }
  std::string Describe() const override { return "slow"; }

  std::chrono::milliseconds commit{2};
  std::chrono::milliseconds flush{0};
  std::atomic<int> batches{0};
  std::atomic<bool> failNext{false};
  std::atomic<bool> failNextFlush{false};

  // Whether the commit that wrote report `codeId` is on disk.
  bool OnDisk(int32_t codeId) {
    std::lock_guard lock(gateMutex);
    const auto it = commitOf.find(codeId);
    return it != commitOf.end() && it->second <= onDisk;
  }
  void HoldFirstFlush() {
    std::lock_guard lock(gateMutex);
    holdFirstFlush = true;
  }
  void ReleaseFirstFlush() {
    {
      std::lock_guard lock(gateMutex);
      holdFirstFlush = false;
    }
    gateChanged.notify_all();
  }
  bool FirstFlushStarted() {
    std::lock_guard lock(gateMutex);
    return flushesStarted >= 1;
  }

  // While held, the first commit waits at the gate, so reports can be made to come meanwhile.
  void HoldFirstCommit() {
    std::lock_guard lock(gateMutex);
    holdFirst = true;
  }
  void ReleaseFirstCommit() {
    {
      std::lock_guard lock(gateMutex);
      holdFirst = false;
    }
    gateChanged.notify_all();
  }
  std::vector<std::size_t> BatchSizes() {
    std::lock_guard lock(gateMutex);
    return sizes;
  }

 private:
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool holdFirst = false;
  bool holdFirstFlush = false;
  std::vector<std::size_t> sizes;  // reports in each commit, in order
  int commitsDone = 0;
  int flushesStarted = 0;
  int onDisk = 0;                   // commits 1..onDisk are on disk
  std::map<int32_t, int> commitOf;  // report (by code id) -> the commit that wrote it
};

// Waits up to ten seconds for `done`; whether it came to hold.
template <class Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST(PromoRedemptionBatcher, ConcurrentReportsShareCommitsAndEachGetsItsOwnOutcome) {
  SlowStore store;
  promo::RedemptionBatcher batcher(store);
  constexpr int kThreads = 16, kEach = 20;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int id = t * kEach + i;
        const auto outcome = batcher.Record({"G", "p" + std::to_string(t), id, "now"});
        if (outcome != (id % 2 ? promo::RecordOutcome::Repeated : promo::RecordOutcome::Recorded)) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  std::size_t reports = 0;
  for (std::size_t n : store.BatchSizes()) reports += n;
  EXPECT_EQ(reports, std::size_t{kThreads * kEach}) << "every report committed once";
}

// The first commit is held until every other report has been handed in, so those reports are
// waiting while it is under way: they must go together in the next commit, each caller still
// getting the outcome of its own report.
TEST(PromoRedemptionBatcher, ReportsThatComeDuringACommitGoTogetherInTheNext) {
  SlowStore store;
  store.HoldFirstCommit();
  promo::RedemptionBatcher batcher(store);
  constexpr int kReports = 16;
  std::vector<promo::RecordOutcome> outcomes(kReports, promo::RecordOutcome::UnknownCode);
  std::atomic<int> handedIn{0};
  std::vector<std::thread> threads;
  const auto report = [&](int id) {
    ++handedIn;
    outcomes[static_cast<std::size_t>(id)] = batcher.Record({"G", "p" + std::to_string(id), id, "now"});
  };
  threads.emplace_back(report, 0);
  const bool firstUnderWay = WaitFor([&] { return !store.BatchSizes().empty(); });
  for (int id = 1; id < kReports; ++id) threads.emplace_back(report, id);
  const bool allHandedIn = WaitFor([&] { return handedIn == kReports; });
  // From handing in to waiting in the queue is a lock and a push; this leaves it ample time.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  store.ReleaseFirstCommit();
  for (auto& t : threads) t.join();
  ASSERT_TRUE(firstUnderWay && allHandedIn);

  for (int id = 0; id < kReports; ++id)
    EXPECT_EQ(outcomes[static_cast<std::size_t>(id)],
              id % 2 ? promo::RecordOutcome::Repeated : promo::RecordOutcome::Recorded)
        << "report " << id;
  const std::vector<std::size_t> sizes = store.BatchSizes();
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], 1u);
  EXPECT_EQ(sizes[1], std::size_t{kReports - 1}) << "the reports that waited went in one commit";
}

// Many reporters, slow flushes: no report is answered before a flush that began after its
// commit has ended (a flush covers only what was committed when it started).
TEST(PromoRedemptionBatcher, EveryReportIsAnsweredOnlyOnceItsCommitIsOnDisk) {
  SlowStore store;
  store.commit = std::chrono::milliseconds(1);
  store.flush = std::chrono::milliseconds(3);
  promo::RedemptionBatcher batcher(store);
  constexpr int kThreads = 16, kEach = 15;
  std::atomic<int> early{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int id = t * kEach + i;
        batcher.Record({"G", "p" + std::to_string(t), id, "now"});
        if (!store.OnDisk(id)) ++early;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(early, 0) << "reports answered before their commit was flushed";
}

// While a flush is under way the next batch is written, but only one: the reports after it
// wait for the flusher and then go together.
TEST(PromoRedemptionBatcher, TheNextBatchIsWrittenWhileTheLastIsFlushedAndNoMore) {
  SlowStore store;
  store.HoldFirstFlush();
  promo::RedemptionBatcher batcher(store);
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  const auto report = [&](int id) {
    batcher.Record({"G", "p", 2 * id, "now"});
    ++answered;
  };
  threads.emplace_back(report, 0);
  ASSERT_TRUE(WaitFor([&] { return store.FirstFlushStarted(); }));
  threads.emplace_back(report, 1);
  const bool secondWritten = WaitFor([&] { return store.batches == 2; });
  for (int id = 2; id < 6; ++id) threads.emplace_back(report, id);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time to write, were it allowed
  const int batchesWhileHeld = store.batches;
  const int answeredWhileHeld = answered;
  store.ReleaseFirstFlush();
  for (auto& t : threads) t.join();
  EXPECT_TRUE(secondWritten) << "the second batch waited for the first one's flush";
  EXPECT_EQ(batchesWhileHeld, 2) << "the writer ran more than one batch ahead of the flusher";
  EXPECT_EQ(answeredWhileHeld, 0);
  EXPECT_EQ(store.BatchSizes(), (std::vector<std::size_t>{1, 1, 4}));
}

// A failed flush fails the reports of every batch it was to put on disk, and only those.
TEST(PromoRedemptionBatcher, AFailedFlushFailsItsReportsAndTheNextSucceed) {
  SlowStore store;
  promo::RedemptionBatcher batcher(store);
  store.failNextFlush = true;
  EXPECT_THROW(batcher.Record({"G", "p", 0, "now"}), promo::PromoStoreError);
  EXPECT_EQ(batcher.Record({"G", "p", 2, "now"}), promo::RecordOutcome::Recorded);
  EXPECT_TRUE(store.OnDisk(2));
}

// Reports handed in without waiting are all called back when the batcher goes, none lost.
TEST(PromoRedemptionBatcher, ClosingCallsBackEveryReportHandedIn) {
  SlowStore store;
  std::atomic<int> calledBack{0};
  {
    promo::RedemptionBatcher batcher(store);
    for (int id = 0; id < 50; ++id)
      batcher.Submit({"G", "p", 2 * id, "now"}, [&](promo::RecordOutcome outcome, std::exception_ptr error) {
        if (!error && outcome == promo::RecordOutcome::Recorded) ++calledBack;
      });
  }
  EXPECT_EQ(calledBack, 50);
}

TEST(PromoRedemptionBatcher, AFailedCommitFailsOnlyItsBatch) {
  SlowStore store;
  promo::RedemptionBatcher batcher(store);
  store.failNext = true;
  EXPECT_THROW(batcher.Record({"G", "p", 0, "now"}), promo::PromoStoreError);
  EXPECT_EQ(batcher.Record({"G", "p", 0, "now"}), promo::RecordOutcome::Recorded);
}

}  // namespace
