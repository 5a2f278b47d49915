#include "promo/CodeTableCache.h"

#include "promo/PromoAnswers.h"

namespace promo {

CodeTableCache::CodeTableCache(PromoStore& store, std::chrono::milliseconds recheck)
    : store_(store), recheck_(recheck) {}

std::shared_ptr<const std::string> CodeTableCache::Build(const std::string& game) {
  const std::vector<CodeDigest> codes = store_.Codes(game);
  const std::optional<Campaign> campaign = store_.CurrentCampaign(game);
  return std::make_shared<const std::string>(CodeTableAnswer(codes, campaign ? &*campaign : nullptr));
}

std::shared_ptr<const std::string> CodeTableCache::Answer(const std::string& game) {
  const Clock::time_point now = Clock::now();
  int64_t known = -1;
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(game); it != entries_.end()) {
      if (now - it->second.checked < recheck_) return it->second.answer;
      // Others keep getting this answer while one caller asks the store.
      it->second.checked = now;
      known = it->second.revision;
    }
  }
  // The revision is read before the table, so a change racing with the build is seen as a
  // newer revision next time rather than being missed.
  const int64_t revision = store_.Revision(game);
  if (revision == 0) return Build(game);  // nothing stored under this name: keep nothing
  std::lock_guard lock(mutex_);
  if (known == revision) {
    if (auto it = entries_.find(game); it != entries_.end() && it->second.revision == revision)
      return it->second.answer;
  }
  auto answer = Build(game);
  if (entries_.size() >= kMaxGames && !entries_.count(game)) entries_.clear();
  entries_[game] = Entry{revision, answer, now};
  return answer;
}

void CodeTableCache::Invalidate() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace promo
