#pragma once
// The code-table answer of each game, built once and served from memory: it is the same bytes
// for every player until a code set or the campaign changes. A change made through this
// process calls Invalidate(); one made by another process (the command line, another service
// instance on the same PostgreSQL) is noticed by comparing the store's revision, at most once
// per `recheck`.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "promo/PromoStore.h"

namespace promo {

class CodeTableCache {
 public:
  using Clock = std::chrono::steady_clock;

  CodeTableCache(PromoStore& store, std::chrono::milliseconds recheck);

  // The answer for `game`; throws PromoStoreError when it must be built and the store fails.
  // While the store is down the last answer built is kept: players still get their codes.
  std::shared_ptr<const std::string> Answer(const std::string& game);
  // The answer when it is known and not yet due for a look at the store; else nothing.
  // Never waits on the store.
  std::shared_ptr<const std::string> Fresh(const std::string& game);
  void Invalidate();

  // Games remembered at most; names that are asked for but hold nothing are not kept.
  static constexpr std::size_t kMaxGames = 1024;

 private:
  struct Entry {
    int64_t revision = -1;
    std::shared_ptr<const std::string> answer;
    Clock::time_point checked;
  };
  std::shared_ptr<const std::string> Build(const std::string& game);

  PromoStore& store_;
  const std::chrono::milliseconds recheck_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t generation_ = 0;  // counts Invalidate() calls
};

}  // namespace promo
