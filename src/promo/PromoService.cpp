/*
 * Turns a form body into a ServiceAnswer in a fixed order: parse, rate limit where one applies,
 * then cache or store. A form that fails to parse returns before the limiter or the store is
 * touched. Code tables come through the cache, player lists straight from the store, and reports
 * go to the batcher, which answers through a callback. The log note is built along the way and
 * shows a player only through the pseudonym.
 */
#include "promo/PromoService.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "system/Log.h"
#include "promo/PromoAnswers.h"
#include "promo/PromoForm.h"

namespace promo {
namespace {

std::shared_ptr<const std::string> Shared(std::string_view text) { return std::make_shared<const std::string>(text); }

// The status words are answered thousands of times; one copy of each serves them all.
const std::shared_ptr<const std::string>& Status(std::string_view word) {
  // Any word other than the two success words selects the failure text, so a new status word needs
  // its own branch here.
  static const auto ok = Shared(kSccessfull);
  static const auto again = Shared(kSccessfullSccessfull);
  static const auto failed = Shared(kFaildServer);
  return word == kSccessfull ? ok : word == kSccessfullSccessfull ? again : failed;
}

ServiceAnswer BadForm(const std::string& error) { return {400, Shared("bad form: " + error + "\n"), "bad form"}; }

// The exception's text goes to the engine log only; the client gets just the status word.
ServiceAnswer StoreDown(const PromoStoreError& e, std::string note) {
  engine::Log::Error(std::string("promo store: ") + e.what());
  return {503, Status(kFaildServer), std::move(note) + " store failed"};
}

ServiceAnswer RateLimited(std::string note, int waitSeconds) {
  return {429, Status(kFaildServer), std::move(note) + " rate limited", waitSeconds};
}

}  // namespace

// Reports and lists draw on separate limiters, so a client that used up its list allowance can
// still report a redemption.
PromoService::PromoService(PromoStore& store, Options options, Pseudonym pseudonym)
    : store_(store),
      cache_(store, options.cacheRecheck),
      reportLimiter_(options.reportsPerSecond, options.reportBurst, options.networkShare),
      queryLimiter_(options.queriesPerSecond, options.queryBurst, options.networkShare),
      batcher_(store),
      pseudonym_(std::move(pseudonym)) {}

std::string PromoService::Who(const std::string& game, const std::string& player) const {
  return "game=" + game + " player=" + (pseudonym_ ? pseudonym_(player) : std::string("-"));
}

ServiceAnswer PromoService::CodeTable(std::string_view body) {
  auto form = ReadCodeTableQuery(body);
  if (!form.request) return BadForm(form.error);
  const std::string& game = form.request->game;
  try {
    return {200, cache_.Answer(game), "game=" + game + " code table"};
  } catch (const PromoStoreError& e) {
    return StoreDown(e, "game=" + game + " code table");
  }
}

// An empty result means the cache had no fresh table, and the caller must then use CodeTable(),
// which may wait on the store. A bad form is answered here, since parsing needs no database.
std::optional<ServiceAnswer> PromoService::CodeTableFromMemory(std::string_view body) {
  auto form = ReadCodeTableQuery(body);
  if (!form.request) return BadForm(form.error);
  const std::string& game = form.request->game;
  if (auto answer = cache_.Fresh(game)) return ServiceAnswer{200, std::move(answer), "game=" + game + " code table"};
  return std::nullopt;
}

ServiceAnswer PromoService::PlayerRedemptions(std::string_view body, const std::string& address) {
  auto form = ReadPlayerQuery(body);
  if (!form.request) return BadForm(form.error);
  const PlayerQuery& q = *form.request;
  std::string note = Who(q.game, q.player) + " redemptions";
  if (const int wait = queryLimiter_.Wait(address)) return RateLimited(std::move(note), wait);
  try {
    std::vector<Redemption> records;
    // A count of 0 skips the store but has already passed the limiter. With records 1, 2, 3 stored
    // and a count of 2, the store gives 3, 2 and the list reads 2, 3.
    if (q.count > 0) {
      records = store_.Redemptions(q.game, q.player, q.count);
      std::reverse(records.begin(), records.end());  // oldest first reads naturally
    }
    note += " " + std::to_string(records.size());
    return {200, Shared(PlayerListAnswer(records)), std::move(note)};
  } catch (const PromoStoreError& e) {
    return StoreDown(e, std::move(note));
  }
}

ServiceAnswer PromoService::ReportRedemption(std::string_view body, const std::string& address) {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<ServiceAnswer> result;
  ReportRedemption(body, address, [&](ServiceAnswer answer) {
    // Notified under the lock: this frame may go the moment it is released.
    std::lock_guard lock(mutex);
    result = std::move(answer);
    answered.notify_one();
  });
  std::unique_lock lock(mutex);
  // The predicate covers a callback that ran before this wait began, as a refused report's does.
  // The callback holds references to these locals, so this frame must not return before the result
  // is set.
  answered.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}

void PromoService::ReportRedemption(std::string_view body, const std::string& address, Answer answer) {
  auto form = ReadRedemptionReport(body);
  if (!form.request) return answer(BadForm(form.error));
  RedemptionReport& r = *form.request;
  std::string note = Who(r.game, r.player) + " code=" + std::to_string(r.codeId);
  if (const int wait = reportLimiter_.Wait(address)) return answer(RateLimited(std::move(note), wait));
  // The callback may run after this function has returned, so it owns its note and answer and
  // keeps nothing of body or form. The time is taken at submission, not at commit.
  batcher_.Submit({r.game, r.player, r.codeId, UtcNow()}, [note = std::move(note), answer = std::move(answer)](
                                                              RecordOutcome outcome, std::exception_ptr error) {
    // The outcome is read only when there is no error. A store error becomes 503, any other
    // exception 500.
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const PromoStoreError& e) {
        return answer(StoreDown(e, note));
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("promo store: ") + e.what());
      } catch (...) {
        engine::Log::Error("promo store: an unknown failure");
      }
      return answer({500, Status(kFaildServer), note + " failed"});
    }
    switch (outcome) {
      case RecordOutcome::Recorded:
        return answer({200, Status(kSccessfull), note + " recorded"});
      case RecordOutcome::Repeated:
        return answer({200, Status(kSccessfullSccessfull), note + " repeated"});
      // An unknown code is still a 200; only the body tells the game it failed.
      case RecordOutcome::UnknownCode:
        break;
    }
    answer({200, Status(kFaildServer), note + " unknown code"});
  });
}

}  // namespace promo
