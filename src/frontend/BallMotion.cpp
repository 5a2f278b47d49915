/*
 * Derives a ball's roll, trail and bounces from successive positions and times, keeping no link to
 * the physics. Roll and BounceWatch both take a step longer than kPlacedDistance as the ball being
 * put somewhere else, not as motion. TrailRing holds timed points oldest first; DropOlderThan and
 * AppendTrailRibbon rely on that order, so points must be pushed with rising times.
 */
#include "frontend/BallMotion.h"

#include <algorithm>
#include <cmath>

namespace frontend {

float SpinAngle(float distance, float radius) { return radius > 1e-4f ? distance / radius : 0.0f; }

glm::quat Roll(const glm::quat& spin, const glm::vec3& step, float radius) {
  const float distance = glm::length(step);
  if (distance < 1e-6f || distance > kPlacedDistance) return spin;
  const glm::vec3 axis = glm::cross(glm::vec3(0, 1, 0), step);
  const float across = glm::length(axis);
  if (across < 1e-6f) return spin;
  // The new turn multiplies from the left because its axis is in world space, not the ball's own.
  // Normalizing each time stops rounding errors from building up over many frames.
  return glm::normalize(glm::angleAxis(SpinAngle(distance, radius), axis / across) * spin);
}

void TrailRing::Push(const glm::vec3& position, double time) {
  if (size_ == kCapacity) {
    // Moving the start on first frees the oldest slot, which the write below then reuses: with
    // start 0 and 64 points, start becomes 1 and the new point lands in slot 0.
    start_ = (start_ + 1) % kCapacity;
    --size_;
  }
  points_[(start_ + size_) % kCapacity] = {position, time};
  ++size_;
}

void TrailRing::DropOlderThan(double now, double life) {
  while (size_ > 0 && now - (*this)[0].time > life) {
    start_ = (start_ + 1) % kCapacity;
    --size_;
  }
}

bool BounceWatch::Feed(const glm::vec3& position, double time, glm::vec3& at) {
  if (seen_ && time <= lastTime_) return false;  // the same frame seen again
  const glm::vec3 step = position - last_;
  const double dt = time - lastTime_;
  const glm::vec3 from = last_;
  const bool first = !seen_;
  last_ = position;
  lastTime_ = time;
  seen_ = true;
  if (first) return false;
  const float length = glm::length(step);
  if (length > kPlacedDistance) {  // put back: what it did before says nothing about now
    moved_ = false;
    return false;
  }
  // A slow step leaves lastMove_ and lastMoveEnd_ alone, so a short stop can be bridged: the next
  // fast step is still compared with the last fast one.
  if (length / dt < kMinSpeed) return false;
  bool bounced = false;
  const float before = glm::length(lastMove_);
  // time - dt is when this step began, so the first test measures the pause since the last fast
  // move. A move ending at 1.00 s and another starting at 1.10 s leave a pause of 0.10 s, within
  // kLongestStop.
  if (moved_ && time - dt - lastMoveEnd_ <= kLongestStop && time - lastBounce_ > kQuietSeconds &&
      glm::dot(lastMove_, step) < std::cos(glm::radians(kMinTurnDegrees)) * before * length) {
    at = from;
    lastBounce_ = time;
    bounced = true;
  }
  lastMove_ = step;
  lastMoveEnd_ = time;
  moved_ = true;
  return bounced;
}

void AppendTrailRibbon(const TrailRing& ring, const glm::vec3& head, double now, double life, float width,
                       const glm::vec4& colour, const glm::vec3& cameraPos, std::vector<float>& out) {
  const std::size_t n = ring.size() + 1;  // the ring, then the ball itself
  if (n < 2) return;
  auto point = [&](std::size_t i) { return i + 1 < n ? ring[i].position : head; };
  auto freshness = [&](std::size_t i) {
    return i + 1 < n ? static_cast<float>(std::clamp(1 - (now - ring[i].time) / life, 0.0, 1.0)) : 1.0f;
  };
  // One edge pair per point, computed as the strip goes so nothing is kept between points.
  glm::vec3 prevLeft{}, prevRight{};
  glm::vec4 prevColour{};
  float prevU = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 p = point(i);
    // The direction runs from the previous point to the next; at either end the point itself
    // stands in for the missing neighbour.
    glm::vec3 tangent = point(std::min(i + 1, n - 1)) - point(i == 0 ? 0 : i - 1);
    if (glm::length(tangent) < 1e-6f) tangent = glm::vec3(0, 0, 1);
    // Crossing with the direction to the camera turns the ribbon's flat side to the viewer. It
    // vanishes when looking straight along the trail, hence the fixed side below.
    glm::vec3 side = glm::cross(tangent, cameraPos - p);
    side = glm::length(side) < 1e-6f ? glm::vec3(1, 0, 0) : glm::normalize(side);
    const float fresh = freshness(i);
    // Twice the trail's width at the ball, with a paler core there, so it reads as the ball's wake.
    const float half = width * (0.1f + 0.9f * fresh);
    const glm::vec3 left = p - side * half, right = p + side * half;
    const glm::vec3 pale = glm::mix(glm::vec3(colour), glm::vec3(1.0f), 0.3f * fresh * fresh * fresh);
    const glm::vec4 c{pale, colour.a * fresh * fresh};
    const float u = static_cast<float>(i) / static_cast<float>(n - 1);
    if (i > 0) {
      auto put = [&](const glm::vec3& v, const glm::vec4& k, float uu, float vv) {
        out.insert(out.end(), {v.x, v.y, v.z, k.r, k.g, k.b, k.a, uu, vv});
      };
      put(prevLeft, prevColour, prevU, 0);
      put(prevRight, prevColour, prevU, 1);
      put(right, c, u, 1);
      put(prevLeft, prevColour, prevU, 0);
      put(right, c, u, 1);
      put(left, c, u, 0);
    }
    prevLeft = left;
    prevRight = right;
    prevColour = c;
    prevU = u;
  }
}

}  // namespace frontend
