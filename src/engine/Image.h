#pragma once
// A sprite or a plain coloured quad (a panel is an object with just an Image). The fill lets
// progress bars and countdown rings show a fraction of the sprite.

#include <cmath>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Image : public Component {
 public:
  enum class FillMethod { None, Horizontal, Radial360 };

  std::string sprite;  // sprite name; empty draws a plain quad in `color`
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::None;
  bool preserveAspect = false;
  bool raycastTarget = true;  // whether taps on it stop at it

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; NaN (a progress bar divided by a zero total) reads as empty.
  void SetFillAmount(float amount) { fillAmount_ = std::isnan(amount) ? 0.0f : math::Clamp01(amount); }

 private:
  float fillAmount_ = 1;
};

}  // namespace engine
