/*
 * Tests and clears a trigger in one call; unknown names read false.
 */
#include "engine/Animator.h"

namespace engine {

bool Animator::ConsumeTrigger(std::string_view name) {
  bool* set = Find(triggers_, name);
  if (!set || !*set) return false;
  *set = false;
  return true;
}

}  // namespace engine
