#pragma once
// How a ball's look (BallLooks.h) reaches the lit shader's ball surface: the finish as highlight
// and rim, the rarity as the ball's own light. The level and the store's pictures of a ball share
// it, so a picture shows the ball the level draws.

#include <glm/glm.hpp>

#include "frontend/MaterialTable.h"

namespace frontend {

// Whether `m` needs the lit shader's ball surface (panels, a finish other than satin, a glow).
bool HasBallSurface(const Material& m);
// Highlight sharpness and strength, rim strength: satin is what every other material has.
glm::vec3 SurfaceOf(Finish finish);
// A rare ball's light at `now` seconds: its own colour, brighter, breathing a little; none for
// a common ball.
glm::vec4 GlowOf(const Material& m, double now);

}  // namespace frontend
