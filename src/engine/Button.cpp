#include "engine/Button.h"

#include <string>

#include "engine/World.h"

namespace engine {

bool Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // Name the button in the log line: a throwing click handler is found by which button it was.
  const std::string what = "onClick of button \"" + gameObject().name() + "\"";
  world().Guarded(what.c_str(), [this] { onClick.Invoke(); });
  return true;
}

}  // namespace engine
