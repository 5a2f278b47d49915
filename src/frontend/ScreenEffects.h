#pragma once
// The effects drawn over the canvases: a picked-up coin or key flies from where it was taken
// to its counter (the gold counter's coin, or the balloon the key has just filled), and a full
// surprise box wobbles before it opens. Both are read off what the screens show (a counter's
// picture, the box's "100 %"), so the game itself is never asked and never changed.

#include <vector>

#include <glm/glm.hpp>

#include "frontend/PickupWatch.h"
#include "frontend/ServiceOverlay.h"
#include "frontend/UiLayout.h"

namespace frontend {

class ScreenEffects {
 public:
  ScreenEffects();

  // Starts a flight for each pick-up `taken` this frame, moves the flights on to `now`
  // (seconds), and leans a full surprise box in `layout`. Then items() holds what to draw over
  // the canvases, in order.
  void Update(const std::vector<TakenPickup>& taken, UiLayout& layout, double now, int width, int height);
  const std::vector<OverlayItem>& items() const { return items_; }

  // Where a flight of `kind` lands on this layout: the middle of its counter, or the top-left
  // corner (where the menu keeps the gold) when the screen shows none. Pixels, origin bottom-left.
  static glm::vec2 CounterFor(PickupKind kind, const UiLayout& layout, int width, int height);

 private:
  struct Flight {
    PickupKind kind;
    glm::vec2 from;
    double start;
  };
  void ShakeFullBox(UiLayout& layout, double now);

  std::vector<Flight> flights_;
  std::vector<OverlayItem> items_;
  double shakeStart_ = 0;
  bool boxFull_ = false;
};

}  // namespace frontend
