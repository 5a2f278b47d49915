#pragma once
// What the window adds to a ball in flight, from nothing but where the ball is each frame (the
// game's flight and physics are never touched): its spin, its trail and the moment it bounces.

#include <array>
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace frontend {

// The angle (radians) a ball of `radius` turns through when it rolls `distance`: the surface
// covers the distance travelled, so a bigger ball turns slower.
float SpinAngle(float distance, float radius);

// `spin` turned on by a move of `step`: about the axis across the way the ball goes (up x step),
// as a ball rolling that way would. A straight up or down move, or a jump of more than
// `kPlacedDistance` (the ball put back on its tee), leaves the spin as it was.
glm::quat Roll(const glm::quat& spin, const glm::vec3& step, float radius);
inline constexpr float kPlacedDistance = 3.0f;

// The last points of a trail, oldest first, in a fixed ring: a full ring drops its oldest
// point for the new one, so a trail never allocates after it is made.
class TrailRing {
 public:
  static constexpr std::size_t kCapacity = 64;
  struct Point {
    glm::vec3 position;
    double time;
  };

  void Push(const glm::vec3& position, double time);
  // Drops the points laid more than `life` seconds before `now`.
  void DropOlderThan(double now, double life);
  void Clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Point& operator[](std::size_t i) const { return points_[(start_ + i) % kCapacity]; }  // 0 = oldest
  const Point& back() const { return (*this)[size_ - 1]; }

 private:
  std::array<Point, kCapacity> points_{};
  std::size_t start_ = 0, size_ = 0;
};

// Sees a bounce in a ball's positions frame by frame: a sharp turn between two moves that are
// both fast enough to be flight, with at most a short stop between them (the frame the game
// takes to answer the hit). A ball at rest, or placed back on its tee, is no bounce.
class BounceWatch {
 public:
  static constexpr float kMinSpeed = 1.5f;  // metres a second, both before and after
  static constexpr float kMinTurnDegrees = 35.0f;
  static constexpr double kLongestStop = 0.15;  // seconds
  static constexpr double kQuietSeconds = 0.2;  // one puff for one bounce

  // True when the ball turned sharply where it was before `position`, which `at` then holds.
  bool Feed(const glm::vec3& position, double time, glm::vec3& at);
  void Reset() { seen_ = moved_ = false; }

 private:
  glm::vec3 last_{0.0f}, lastMove_{0.0f};
  double lastTime_ = 0, lastMoveEnd_ = 0, lastBounce_ = -1e9;
  bool seen_ = false, moved_ = false;
};

// Appends a camera-facing ribbon along a trail into `out` (position xyz, colour rgba, uv), with
// `head` as its newest point: twice `width` and solid at the ball, thin and clear where oldest.
void AppendTrailRibbon(const TrailRing& ring, const glm::vec3& head, double now, double life, float width,
                       const glm::vec4& colour, const glm::vec3& cameraPos, std::vector<float>& out);

}  // namespace frontend
