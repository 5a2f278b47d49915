#pragma once
// The window's particles (confetti and the like): a fixed pool made once, so a burst or a frame
// never allocates. A burst that finds the pool full starts only as many particles as fit; a
// dying particle's slot is reused at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace frontend {

class ParticlePool {
 public:
  static constexpr std::size_t kFloatsPerParticle = 6 * 9;  // two triangles of position, colour, uv

  explicit ParticlePool(std::size_t capacity = 1024);

  // A burst of paper pieces from `at`, thrown up and spread around `up`, in party colours.
  void Confetti(const glm::vec3& at, const glm::vec3& up, int count);
  // A soft grey-white puff where a ball struck something: round blobs that swell and fade.
  void Puff(const glm::vec3& at, int count);
  // A quick burst of glints from `at` in every direction, in `tint` and white: a pick-up taken.
  void Sparkle(const glm::vec3& at, const glm::vec4& tint, int count);
  // Moves every particle on by `seconds` (gravity, air drag, flutter) and retires the old ones.
  void Update(float seconds);
  // Appends each live particle as a quad facing the camera (`right` and `up` are the camera's
  // axes in the world) in the stream layout: position xyz, colour rgba, uv. Paper has the flat
  // uv (0.5, 0.5), a puff its corners and a glint v from 0 to 1 across, so one round-blob draw
  // shows all three.
  void AppendQuads(const glm::vec3& right, const glm::vec3& up, std::vector<float>& out) const;

  std::size_t alive() const { return alive_; }
  std::size_t capacity() const { return particles_.size(); }
  void Clear() { alive_ = 0; }

  struct Particle {
    glm::vec3 position, velocity;
    glm::vec4 colour;
    float age, life, size, angle, spin;
    enum class Kind : unsigned char {
      Paper,  // a fluttering piece of confetti
      Puff,   // a round, swelling blob of dust
      Spark,  // a soft streak along its flight
    };
    Kind kind;
    bool puff() const { return kind == Kind::Puff; }
    bool spark() const { return kind == Kind::Spark; }
  };
  // The live particles, for tests.
  const Particle* begin() const { return particles_.data(); }
  const Particle* end() const { return particles_.data() + alive_; }

 private:
  float Random();  // 0..1, from the pool's own small generator (the game's random source is the game's)

  std::vector<Particle> particles_;
  std::size_t alive_ = 0;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace frontend
