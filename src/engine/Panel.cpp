/*
 * Turns enable and disable callbacks into calls on one listener list shared by every panel.
 */
#include "engine/Panel.h"

#include "engine/GameObject.h"

namespace engine {

// Built on first use, so static initialisation order cannot matter.
CallbackList<const GameObject&, bool>& Panel::Events() {
  static CallbackList<const GameObject&, bool> events;
  return events;
}

void Panel::OnEnable() { Events().Invoke(gameObject(), true); }

void Panel::OnDisable() {
  if (!gameObject().IsDestroying()) Events().Invoke(gameObject(), false);
}

}  // namespace engine
