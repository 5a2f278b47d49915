#pragma once
// The publisher's game-services kit, simulated: it only hears level starts and finishes and the
// notices that an advertisement is about to be shown, and tells its listeners (the trace).

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "system/CallbackList.h"

namespace engine {

struct PublisherKitCall {
  std::string call;  // "GameStarted", "GameFinished", "InterstitialShowing", "RewardedShowing"
  std::optional<bool> win;
  std::optional<int> level;

  // {"call": ..., then "win" and "level" when the call carries them}.
  nlohmann::ordered_json TraceFields() const;
};

class PublisherKit {
 public:
  void GameStarted(int level);
  void GameFinished(bool win, int level);
  void InterstitialShowing();
  void RewardedShowing();

  CallbackList<const PublisherKitCall&>& Calls() { return calls_; }

 private:
  void Raise(PublisherKitCall call) const { calls_.Invoke(call); }

  CallbackList<const PublisherKitCall&> calls_;
};

}  // namespace engine
