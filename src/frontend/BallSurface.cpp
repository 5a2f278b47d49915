/*
 * Turns a ball's finish and glow flag into the numbers its lit surface is drawn with.
 */
#include "frontend/BallSurface.h"

#include <cmath>

namespace frontend {

bool HasBallSurface(const Material& m) { return m.panels != Panels::None || m.finish != Finish::Satin || m.glow; }

glm::vec3 SurfaceOf(Finish finish) {
  switch (finish) {
    case Finish::Glossy:
      return {90, 0.9f, 0.32f};
    case Finish::Matte:
      return {8, 0.05f, 0.06f};
    case Finish::Satin:
      break;
  }
  return {40, 0.25f, 0.18f};
}

glm::vec4 GlowOf(const Material& m, double now) {
  if (!m.glow) return glm::vec4(0.0f);
  const glm::vec3 c = glm::mix(glm::vec3(m.color.r, m.color.g, m.color.b), glm::vec3(1.0f), 0.35f);
  // Alpha swings between 0.20 and 0.44, one breath taking 2 pi / 5, about 1.26 seconds.
  return {c, 0.32f + 0.12f * static_cast<float>(std::sin(now * 5.0))};
}

}  // namespace frontend
