#pragma once
// The whole-game bot's choices, drawn from a random stream of its own: seeded from --seed but
// apart from the game's one source, so a choice the bot makes never shifts a draw the game makes
// (the shop's draw, the chest, the opponent), and the same seed makes the same choices.

#include <cstdint>

#include "engine/Random.h"

namespace driver {

class WholeGamePolicy {
 public:
  // `watchRate`: the share of offered advertisements the bot watches (0..1).
  WholeGamePolicy(std::uint64_t seed, double watchRate);

  // Watch an offered advertisement (the key offer, the unlock offer, three more unlocks, gold).
  bool WatchOffer();
  // Skip a stage or a level for an advertisement: now and then, a quarter of the watch rate, so
  // most levels are played out.
  bool SkipForAd();
  // A started rewarded advertisement closed before its end (no reward): one in ten.
  bool CloseEarly();
  // On a menu visit with nothing to buy in the store: put on there something already owned
  // (a card bought, a chest prize, an unlocked gift), one visit in five.
  bool PutOnOwned();
  // Allow notifications when asked.
  bool AllowPush();
  // A person's look at a screen before a tap, in game seconds.
  double Pause();
  // One of `n` equal choices.
  int Pick(int n);

  double watchRate() const { return watchRate_; }

 private:
  bool Chance(double p);
  engine::Random random_;
  double watchRate_;
};

}  // namespace driver
