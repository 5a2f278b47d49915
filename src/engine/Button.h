#pragma once
// A clickable widget. The frontend calls Press() when a tap lands on the object's rect; headless
// tests and the driver find the button's object by name and call it directly.

#include "system/CallbackList.h"
#include "engine/Component.h"

namespace engine {

class Button : public Component {
 public:
  CallbackList<> onClick;
  bool interactable = true;
  bool pressed = false;  // held down right now; set by the frontend, for drawing only

  // Fires onClick and returns true when the object is active in the hierarchy, this component
  // is enabled and the button is interactable; otherwise does nothing and returns false. A
  // handler that throws ends this press (later handlers do not run) and the error is logged;
  // the press still counts as made.
  bool Press();
};

}  // namespace engine
