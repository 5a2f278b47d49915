/*
 * Each accessor hands out one shared callback list, a function-local static built on its first
 * call, so subscribing works even during static initialisation, whatever the link order.
 */
#include "level/LevelEvents.h"

namespace LevelEvents {

engine::CallbackList<const Started&>& OnStarted() {
  static engine::CallbackList<const Started&> list;
  return list;
}
engine::CallbackList<const Goal&>& OnGoal() {
  static engine::CallbackList<const Goal&> list;
  return list;
}
engine::CallbackList<const Ended&>& OnEnded() {
  static engine::CallbackList<const Ended&> list;
  return list;
}
engine::CallbackList<const Shot&>& OnShot() {
  static engine::CallbackList<const Shot&> list;
  return list;
}

}  // namespace LevelEvents
