#pragma once
// A text label. The frontend lays it out inside the object's RectTransform.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Text : public Component {
 public:
  enum class Alignment { Left, Center, Right };

  std::string text;
  int fontSize = 40;  // reference pixels
  Color color = Color::Black();
  Alignment alignment = Alignment::Center;
  bool bold = false;
};

}  // namespace engine
