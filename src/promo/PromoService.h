#pragma once
// What the promo service answers to each of the game's three forms, apart from HTTP: a form
// body (and the client's address) in, a status code and a text out. PromoServer puts it on
// the network; tests call it directly too.
//
// Answers:
// - code table: the game's digest table and current campaign (an empty table and campaign for
//   a game with nothing stored), from the cache;
// - player's redemptions: {"PlayerList":[...]} with this player's records, at most "count" of
//   them (the newest), none for "count" 0;
// - report: "Sccessfull" when it is recorded, "SccessfullSccessfull" when this player had
//   already reported this code (nothing changes; a retried report is harmless), "FaildServer"
//   for a code id this game does not have (nothing is recorded).
// A malformed form gets 400 with the reason; too many reports or lists from one address or
// network 429 and "FaildServer" with the seconds to wait; a database failure 503 and "FaildServer", which the game
// reads as a status and ignores.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "promo/CodeTableCache.h"
#include "promo/PromoStore.h"
#include "promo/RateLimiter.h"
#include "promo/RedemptionBatcher.h"

namespace promo {

struct ServiceAnswer {
  int status = 200;
  std::shared_ptr<const std::string> body;
  // For the access log: what was asked and decided, without names or codes
  // ("game=Bendshot player=3fa2c19b code=5 recorded").
  std::string note;
  int retryAfterSeconds = 0;  // for a 429: when the client may try again
};

class PromoService {
 public:
  struct Options {
    std::chrono::milliseconds cacheRecheck{1000};
    double reportsPerSecond = 1.0;  // per client address, on average
    double reportBurst = 20;        // per client address, at once
    // A player's list: the game asks once a menu start, but anyone may ask for any player's.
    double queriesPerSecond = 2.0;
    double queryBurst = 30;
    // One network (/24, /64) may send this many times what one address may.
    double networkShare = 8;
  };

  // `pseudonym` turns a player name into what the access log may show.
  using Pseudonym = std::function<std::string(std::string_view)>;

  PromoService(PromoStore& store, Options options, Pseudonym pseudonym = {});

  ServiceAnswer CodeTable(std::string_view body);
  // The code-table answer when it needs no database (a bad form, a cached table not yet due
  // for its revision check); nothing when CodeTable() must ask the store.
  std::optional<ServiceAnswer> CodeTableFromMemory(std::string_view body);
  ServiceAnswer PlayerRedemptions(std::string_view body, const std::string& address);
  ServiceAnswer ReportRedemption(std::string_view body, const std::string& address);
  // The same without waiting: `answer` gets it at once for a report refused before the store,
  // else on the group commit's thread once the report is on disk (it must be quick).
  using Answer = std::function<void(ServiceAnswer)>;
  void ReportRedemption(std::string_view body, const std::string& address, Answer answer);

  // The code sets or campaign were changed by this process.
  void TablesChanged() { cache_.Invalidate(); }

 private:
  std::string Who(const std::string& game, const std::string& player) const;

  PromoStore& store_;
  CodeTableCache cache_;
  RateLimiter reportLimiter_;
  RateLimiter queryLimiter_;
  RedemptionBatcher batcher_;
  Pseudonym pseudonym_;
};

}  // namespace promo
