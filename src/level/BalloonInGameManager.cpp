/*
 * Keeps a balloon count, its stored copy and a row of images in step. Start restores count and row
 * from the store; later changes update all three. Images fill from the front and empty from the
 * back, so the full ones stay together.
 */
#include "level/BalloonInGameManager.h"

#include <algorithm>

#include "core/MetaData.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

BalloonInGameManager* BalloonInGameManager::instance = nullptr;

namespace {

constexpr int kMaxBalloons = 3;

std::string CountKey() { return std::string(MetaData::Strings::Keys::CountBalloon); }

}  // namespace

void BalloonInGameManager::Awake() { instance = this; }

void BalloonInGameManager::OnDestroy() {
  // A newer instance may have taken over in Awake; destroying the older one must not clear it.
  if (instance == this) instance = nullptr;
}

void BalloonInGameManager::Start() {
  auto& store = engine::PrefsStore::Current();
  if (!store.HasKey(CountKey())) return;
  const int stored = store.GetInt(CountKey());
  // A damaged count is shown within the row's range; the store keeps what it holds.
  countBalloon = std::clamp(stored, 0, kMaxBalloons);
  if (countBalloon != stored)
    engine::Log::Warning("BalloonInGameManager: stored balloon count " + std::to_string(stored) + " shown as " +
                         std::to_string(countBalloon));
  // With a count of 2 and three empty images, the first two fill.
  int toFill = countBalloon;
  for (const auto& image : balloonList) {
    if (toFill == 0) break;
    if (image && image->sprite == emptyBalloon) {
      image->sprite = fullBallon;
      --toFill;
    }
  }
}

void BalloonInGameManager::IncreaseBalloon() {
  const auto empty = std::find_if(balloonList.begin(), balloonList.end(),
                                  [this](const auto& image) { return image && image->sprite == emptyBalloon; });
  // With no empty image left, neither the count nor the store changes.
  if (empty == balloonList.end()) return;
  countBalloon = std::min(countBalloon + 1, kMaxBalloons);
  engine::PrefsStore::Current().SetInt(CountKey(), countBalloon);
  (*empty)->sprite = fullBallon;
}

void BalloonInGameManager::ResetBalloon() {
  for (const auto& image : balloonList)
    if (image) image->sprite = emptyBalloon;
  countBalloon = 0;
  // With the key gone, the next Start returns early and leaves the row as it is.
  engine::PrefsStore::Current().DeleteKey(CountKey());
}

void BalloonInGameManager::DecreaseBalloon() {
  countBalloon = std::max(countBalloon - 1, 0);
  engine::PrefsStore::Current().SetInt(CountKey(), countBalloon);
  for (auto it = balloonList.rbegin(); it != balloonList.rend(); ++it)
    if (*it && (*it)->sprite == fullBallon) {
      (*it)->sprite = emptyBalloon;
      break;
    }
}
