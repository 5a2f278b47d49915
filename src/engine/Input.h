#pragma once
// The input model: the first touch with its phase and pixel position (origin bottom-left), the
// screen size, and keys by name ("back" for the back key / Escape). The frontend or the headless
// driver queues raw events; the world samples them once at the start of every frame. One touch
// event takes effect per frame, so a quick down-up still shows Began and then Ended.

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Game side (static; reads the current world's input).
  static int touchCount();
  static Touch GetTouch(int index);
  static bool GetKey(std::string_view name);      // held
  static bool GetKeyDown(std::string_view name);  // pressed this frame
  static bool GetKeyUp(std::string_view name);    // released this frame
  static int screenWidth();
  static int screenHeight();

  // Feeding side.
  void QueueTouchDown(Vector2 position);
  void QueueTouchMove(Vector2 position);
  void QueueTouchUp();
  void QueueTouchCancel();
  void QueueKeyDown(std::string name);
  void QueueKeyUp(std::string name);
  void SetScreenSize(int width, int height);
  bool HasPendingTouch() const { return !touchEvents_.empty(); }
  // While blocked (a full-screen advertisement covers the game) queued touches and keys are
  // dropped, and a finger that was down is cancelled, so nothing behind the cover reacts.
  void SetBlocked(bool blocked) { blocked_ = blocked; }
  bool Blocked() const { return blocked_; }

  // Called by the world at the start of a frame.
  void Sample();

  // Instance reads (the static ones forward here).
  int TouchCount() const { return touch_ ? 1 : 0; }
  std::optional<Touch> CurrentTouch() const { return touch_; }
  bool KeyHeld(std::string_view name) const { return held_.contains(std::string(name)); }
  bool KeyDown(std::string_view name) const { return down_.contains(std::string(name)); }
  bool KeyUp(std::string_view name) const { return up_.contains(std::string(name)); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  enum class EventKind { Down, Move, Up, Cancel };
  struct TouchEvent {
    EventKind kind;
    Vector2 position;
  };
  struct KeyEvent {
    std::string name;
    bool down;
  };

  std::deque<TouchEvent> touchEvents_;
  std::deque<KeyEvent> keyEvents_;
  std::optional<Touch> touch_;
  bool fingerDown_ = false;
  bool blocked_ = false;
  Vector2 fingerPosition_;
  std::set<std::string, std::less<>> held_, down_, up_;
  int width_ = 1080, height_ = 1920;
};

}  // namespace engine
