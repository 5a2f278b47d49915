#pragma once
// A goal's net ripples for a second after the ball goes in: the window starts a ripple on the
// net when the goal's confetti appears and draws the net, while it lasts, from a finely divided
// box whose vertices the lit shader moves.

#include <array>

#include <glm/glm.hpp>

#include "frontend/MeshGeometry.h"

namespace engine {
class Transform;
}

namespace frontend {

// The unit box with every face cut into `cells` x `cells` squares, so a surface wave has
// vertices to move.
MeshGeometry DividedBox(int cells = 24);

class NetRipples {
 public:
  static constexpr double kSeconds = 1.0;

  // What the shader needs for one rippling object, in the frame of its model matrix.
  struct Wave {
    glm::vec4 centreAndAge;  // local point struck, seconds since
    glm::vec3 scale;         // the model's scale along its local axes
    glm::vec3 axis;          // the local axis the surface moves along: its thinnest
  };

  // Starts a ripple on `net` from the world point `struck` at `now`; a fifth net at once
  // replaces the oldest.
  void Start(const engine::Transform* net, const glm::vec3& struck, double now);
  // The wave on `net` drawn with the model matrix `model`, or false when it is still.
  bool Find(const engine::Transform* net, const glm::mat4& model, double now, Wave& out) const;
  bool any() const { return active_ > 0; }
  // Forgets the ripples that have run out.
  void Expire(double now);

 private:
  struct Ripple {
    const engine::Transform* net = nullptr;
    glm::vec3 struck{0.0f};
    double start = 0;
  };
  std::array<Ripple, 4> ripples_{};
  int active_ = 0;
};

}  // namespace frontend
