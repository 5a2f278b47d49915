/*
 * Passes each game notice straight to the listeners, within the call itself and without a queue.
 */
#include "kits/PublisherKit.h"

#include <nlohmann/json.hpp>

namespace engine {

nlohmann::ordered_json PublisherKitCall::TraceFields() const {
  nlohmann::ordered_json fields;
  fields["call"] = call;
  // An absent value leaves its key out rather than writing null, so a GameStarted call has a level
  // but no win.
  if (win) fields["win"] = *win;
  if (level) fields["level"] = *level;
  return fields;
}

void PublisherKit::GameStarted(int level) { Raise({"GameStarted", std::nullopt, level}); }

void PublisherKit::GameFinished(bool win, int level) { Raise({"GameFinished", win, level}); }

void PublisherKit::InterstitialShowing() { Raise({"InterstitialShowing", std::nullopt, std::nullopt}); }

void PublisherKit::RewardedShowing() { Raise({"RewardedShowing", std::nullopt, std::nullopt}); }

}  // namespace engine
