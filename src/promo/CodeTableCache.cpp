#include "promo/CodeTableCache.h"

#include "system/Log.h"
#include "promo/PromoAnswers.h"

namespace promo {

CodeTableCache::CodeTableCache(PromoStore& store, std::chrono::milliseconds recheck)
    : store_(store), recheck_(recheck) {}

std::shared_ptr<const std::string> CodeTableCache::Build(const std::string& game) {
  const std::vector<CodeDigest> codes = store_.Codes(game);
  const std::optional<Campaign> campaign = store_.CurrentCampaign(game);
  return std::make_shared<const std::string>(CodeTableAnswer(codes, campaign ? &*campaign : nullptr));
}

std::shared_ptr<const std::string> CodeTableCache::Fresh(const std::string& game) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(game);
  if (it == entries_.end() || Clock::now() - it->second.checked >= recheck_) return nullptr;
  return it->second.answer;
}

std::shared_ptr<const std::string> CodeTableCache::Answer(const std::string& game) {
  const Clock::time_point now = Clock::now();
  int64_t known = -1;
  std::shared_ptr<const std::string> last;
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
    if (auto it = entries_.find(game); it != entries_.end()) {
      if (now - it->second.checked < recheck_) return it->second.answer;
      // Others keep getting this answer while one caller asks the store.
      it->second.checked = now;
      known = it->second.revision;
      last = it->second.answer;
    }
  }
  // The store is asked without the lock held, so a slow or absent database never holds up
  // the callers that are served from memory.
  try {
    // The revision is read before the table, so a change racing with the build is seen as a
    // newer revision next time rather than being missed.
    const int64_t revision = store_.Revision(game);
    if (revision == 0) return Build(game);  // nothing stored under this name: keep nothing
    if (known == revision) return last;
    auto answer = Build(game);
    std::lock_guard lock(mutex_);
    if (generation != generation_) return answer;  // invalidated meanwhile: may be older than the change
    auto it = entries_.find(game);
    if (it == entries_.end()) {
      if (entries_.size() >= kMaxGames) entries_.clear();
      entries_[game] = Entry{revision, answer, now};
    } else if (it->second.revision <= revision) {
      it->second = Entry{revision, answer, now};
    }
    return answer;
  } catch (const PromoStoreError& e) {
    if (!last) throw;
    engine::Log::Error("promo store: " + std::string(e.what()) + "; serving the last code table of " + game);
    return last;
  }
}

void CodeTableCache::Invalidate() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  ++generation_;
}

}  // namespace promo
