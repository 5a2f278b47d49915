/*
 * Turns raw touch and key events, queued at whatever moment they arrive, into a picture of input
 * that stays fixed for a frame. The Queue calls only append to two deques; Sample() takes events
 * off them and rewrites the current touch and the key sets, which the static reads then fetch
 * through the current world. Events therefore stay invisible to the game until the next Sample().
 */
#include "engine/Input.h"

#include "engine/World.h"

namespace engine {

int Input::touchCount() { return World::Current().input().TouchCount(); }
Touch Input::GetTouch(int index) {
  const auto t = World::Current().input().CurrentTouch();
  // Without a touch, or for an index other than 0, the result is a default Touch whose phase is
  // Began, so check touchCount() before trusting the phase.
  return (index == 0 && t) ? *t : Touch{};
}
bool Input::GetKey(std::string_view name) { return World::Current().input().KeyHeld(name); }
bool Input::GetKeyDown(std::string_view name) { return World::Current().input().KeyDown(name); }
bool Input::GetKeyUp(std::string_view name) { return World::Current().input().KeyUp(name); }
int Input::screenWidth() { return World::Current().input().Width(); }
int Input::screenHeight() { return World::Current().input().Height(); }

void Input::QueueTouchDown(Vector2 p) { touchEvents_.push_back({EventKind::Down, p}); }
void Input::QueueTouchMove(Vector2 p) { touchEvents_.push_back({EventKind::Move, p}); }
void Input::QueueTouchUp() { touchEvents_.push_back({EventKind::Up, {}}); }
void Input::QueueTouchCancel() { touchEvents_.push_back({EventKind::Cancel, {}}); }
void Input::QueueKeyDown(std::string name) { keyEvents_.push_back({std::move(name), true}); }
void Input::QueueKeyUp(std::string name) { keyEvents_.push_back({std::move(name), false}); }
void Input::SetScreenSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void Input::Sample() {
  // Touch: one event per frame, so every phase is seen by the game once.
  if (touch_ && (touch_->phase == TouchPhase::Ended || touch_->phase == TouchPhase::Canceled)) touch_.reset();
  // The cancelled touch lasts one sample: fingerDown_ is already false at the next one, and the
  // reset above removes it.
  if (blocked_) {
    touchEvents_.clear();
    keyEvents_.clear();
    down_.clear();
    up_.clear();
    if (fingerDown_) {
      fingerDown_ = false;
      touch_ = Touch{0, fingerPosition_, {}, TouchPhase::Canceled};
    }
    return;
  }
  // A backlog drains over several frames: Down, Move and Up queued together take three samples.
  if (!touchEvents_.empty()) {
    const TouchEvent e = touchEvents_.front();
    touchEvents_.pop_front();
    switch (e.kind) {
      case EventKind::Down:
        fingerDown_ = true;
        fingerPosition_ = e.position;
        touch_ = Touch{0, e.position, {}, TouchPhase::Began};
        break;
      case EventKind::Move:
        if (fingerDown_) {
          // The delta is measured from the previous position, so fingerPosition_ may only be
          // updated afterwards.
          touch_ = Touch{0, e.position, e.position - fingerPosition_, TouchPhase::Moved};
          fingerPosition_ = e.position;
        }
        break;
      case EventKind::Up:
      case EventKind::Cancel:
        if (fingerDown_) {
          fingerDown_ = false;
          touch_ = Touch{0, fingerPosition_, {}, e.kind == EventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled};
        }
        break;
    }
  } else if (fingerDown_) {
    // No event came, but the finger is still down: the touch is rewritten so that an old Began or
    // Moved, with its delta, is not reported again.
    touch_ = Touch{0, fingerPosition_, {}, TouchPhase::Stationary};
  }

  // Keys: apply queued presses until one key changes twice, so a press and its release fall in
  // different frames.
  down_.clear();
  up_.clear();
  while (!keyEvents_.empty()) {
    const KeyEvent& e = keyEvents_.front();
    // The event stays queued, and those behind it wait too, which keeps their order. "back"
    // pressed and released between two frames gives KeyDown in one frame and KeyUp in the next.
    if (down_.contains(e.name) || up_.contains(e.name)) break;
    if (e.down) {
      // A repeated press of a held key inserts nothing, so it does not count as pressed again.
      if (held_.insert(e.name).second) down_.insert(e.name);
    } else if (held_.erase(e.name)) {
      up_.insert(e.name);
    }
    keyEvents_.pop_front();
  }
}

}  // namespace engine
