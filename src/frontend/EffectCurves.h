#pragma once
// The timing and paths of the window's small effects, kept apart from drawing so they can be
// checked on their own: how far a board still has to slide, where a picked-up coin is on its
// way to the counter, how far a full surprise box leans while it shakes.

#include <glm/glm.hpp>

namespace frontend::effects {

// 0 at the start, 1 at the end; fast first, settling gently (clamped outside 0..1).
float EaseOutCubic(float t);
// Gently slower at both ends (clamped outside 0..1).
float EaseInOutSine(float t);

// A board the view moves to slides in from the side over this long.
constexpr float kBoardSlideSeconds = 0.3f;
// How far in world units it starts from its place.
constexpr float kBoardSlideDistance = 4.0f;
// The share of the slide still to go `seconds` after it began: 1 at the start, 0 once done
// (and before it began).
float BoardSlideLeft(float seconds);

// A pick-up's icon flies from where it was taken to its counter over this long, then the
// counter flashes a ring for a moment.
constexpr float kFlightSeconds = 0.5f;
constexpr float kArrivalSeconds = 0.2f;
// Where the icon is along its arc at `progress` (0..1 of the flight, eased inside), in screen
// pixels (origin bottom-left): a curve bowed to the upper side of the straight line from
// `from` to `to`, so it reads as a toss rather than a slide.
glm::vec2 FlightPoint(glm::vec2 from, glm::vec2 to, float progress);
// The icon's size factor over the flight: it pops up a little, then shrinks into the counter.
float FlightScale(float progress);

// A full surprise box wobbles this long before it opens.
constexpr float kShakeSeconds = 0.5f;
// Its lean in degrees `seconds` into the shake (0 before and after): a quick wobble that swells
// and dies away.
float ShakeDegrees(float seconds);
// Its size factor meanwhile: a slight swell, largest in the middle of the shake.
float ShakeScale(float seconds);

}  // namespace frontend::effects
