/*
 * Throws bursts of paper, dust and glints into one fixed array, moves them and writes them out as
 * triangles. The live particles are the first alive_ entries: a burst adds at the end, Update
 * fills a dead one's place with the last, and AppendQuads reads just that range. A reused slot
 * still holds its former values, so each burst sets every field. The bursts share one random
 * sequence, so adding or removing a draw changes those that follow.
 */
#include "frontend/ParticlePool.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace frontend {
namespace {

constexpr std::array<glm::vec4, 6> kParty = {{{1.0f, 0.84f, 0.31f, 1},
                                              {0.96f, 0.3f, 0.45f, 1},
                                              {0.3f, 0.8f, 0.96f, 1},
                                              {0.45f, 0.9f, 0.4f, 1},
                                              {0.75f, 0.45f, 0.98f, 1},
                                              {1.0f, 1.0f, 1.0f, 1}}};
constexpr float kGravity = 6.0f;  // paper falls slower than a ball
constexpr float kDrag = 1.6f;

}  // namespace

ParticlePool::ParticlePool(std::size_t capacity) : particles_(capacity) {}

float ParticlePool::Random() {
  // Xorshift: the state must not be zero, or it would stay zero for good. The low 24 bits fit a
  // float exactly, so both 0 and 1 can come out.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return static_cast<float>(seed_ & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

void ParticlePool::Confetti(const glm::vec3& at, const glm::vec3& up, int count) {
  const glm::vec3 axis = glm::length(up) > 1e-6f ? glm::normalize(up) : glm::vec3(0, 1, 0);
  // Near the vertical the cross product with y shrinks towards zero and could not be normalised,
  // so x stands in.
  const glm::vec3 side = std::fabs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, {0, 1, 0})) : glm::vec3(1, 0, 0);
  const glm::vec3 other = glm::cross(axis, side);
  for (int i = 0; i < count && alive_ < particles_.size(); ++i) {
    const float around = Random() * 6.2831853f, spread = 0.25f + 0.75f * Random();
    // A spread of 0.25 leans a piece about 14 degrees from the axis, a spread of 1 about 45.
    const glm::vec3 dir = glm::normalize(axis + spread * (std::cos(around) * side + std::sin(around) * other));
    Particle& p = particles_[alive_++];
    p.position = at + 0.1f * (Random() - 0.5f) * side;
    p.velocity = dir * (4.0f + 4.0f * Random());
    // Random() can return exactly 1, which gives index 6; the remainder brings it back to 0.
    p.colour = kParty[static_cast<std::size_t>(Random() * kParty.size()) % kParty.size()];
    p.age = 0;
    p.life = 1.4f + 0.8f * Random();
    p.size = 0.07f + 0.05f * Random();
    p.angle = Random() * 6.2831853f;
    p.spin = 6 + 10 * Random();
    p.kind = Particle::Kind::Paper;
  }
}

void ParticlePool::Puff(const glm::vec3& at, int count) {
  for (int i = 0; i < count && alive_ < particles_.size(); ++i) {
    const float around = Random() * 6.2831853f, lift = Random();
    const glm::vec3 dir{std::cos(around) * (1 - 0.5f * lift), 0.3f + lift, std::sin(around) * (1 - 0.5f * lift)};
    Particle& p = particles_[alive_++];
    p.position = at;
    p.velocity = dir * (2.0f + 2.5f * Random());
    const float grey = 0.82f + 0.18f * Random();
    p.colour = {grey, grey, grey * 0.97f, 0.75f};
    p.age = 0;
    p.life = 0.45f + 0.25f * Random();
    p.size = 0.11f + 0.08f * Random();
    p.angle = 0;
    p.spin = 0;
    p.kind = Particle::Kind::Puff;
  }
}

void ParticlePool::Sparkle(const glm::vec3& at, const glm::vec4& tint, int count) {
  for (int i = 0; i < count && alive_ < particles_.size(); ++i) {
    // A direction on the sphere, leaning upwards so the burst opens above the board.
    const float around = Random() * 6.2831853f, height = 2 * Random() - 0.6f;
    // Height runs from -0.6 to 1.4. Above 1 the root would be of a negative number, so flat
    // becomes 0 and the glint goes straight up, at up to 1.4 times the speed drawn for it.
    const float flat = std::sqrt(std::max(0.0f, 1 - height * height));
    const glm::vec3 dir(flat * std::cos(around), height, flat * std::sin(around));
    Particle& p = particles_[alive_++];
    p.position = at;
    p.velocity = dir * (2.5f + 2.5f * Random());
    p.colour = glm::mix(tint, glm::vec4(1, 1, 0.92f, 1), Random() < 0.35f ? 0.85f : 0.2f * Random());
    p.age = 0;
    p.life = 0.35f + 0.3f * Random();
    p.size = 0.05f + 0.04f * Random();
    p.angle = Random() * 6.2831853f;
    p.spin = 14 + 12 * Random();  // glints flash faster than paper turns
    p.kind = Particle::Kind::Spark;
  }
}

void ParticlePool::Update(float seconds) {
  if (seconds <= 0) return;
  // Drag as an exponential does not depend on the frame rate: two steps of 0.01 s keep the same
  // share of speed as one of 0.02 s.
  const float keep = std::exp(-kDrag * seconds);
  for (std::size_t i = 0; i < alive_;) {
    Particle& p = particles_[i];
    p.age += seconds;
    // After a swap the same index is looked at again, so the particle moved into it also gets its
    // step.
    if (p.age >= p.life) {
      p = particles_[--alive_];  // the last live one takes the slot; the pool stays packed
      continue;
    }
    if (p.puff()) {
      p.velocity *= std::exp(-4 * kDrag * seconds);  // dust stops at once and hangs
      p.size *= 1 + 1.8f * seconds;
    } else {
      p.velocity.y -= kGravity * seconds;
      p.velocity *= keep;
    }
    p.position += p.velocity * seconds;
    p.angle += p.spin * seconds;
    ++i;
  }
}

void ParticlePool::AppendQuads(const glm::vec3& right, const glm::vec3& up, std::vector<float>& out) const {
  static constexpr float kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t i = 0; i < alive_; ++i) {
    const Particle& p = particles_[i];
    // A puff fades over its whole life; paper and glints keep their full colour until their last
    // third of a second.
    const float fade = p.puff() ? 1 - p.age / p.life : std::clamp((p.life - p.age) * 3, 0.0f, 1.0f);
    const glm::vec4 c{p.colour.r, p.colour.g, p.colour.b, p.colour.a * fade};
    glm::vec3 r, u;
    if (p.spark()) {
      // A glint: a streak along its flight as the camera sees it, soft across, twinkling in length.
      glm::vec2 along(glm::dot(p.velocity, right), glm::dot(p.velocity, up));
      const float speed = glm::length(along);
      // A glint flying straight along the view has no direction on the screen, so it takes the
      // camera's right instead of dividing by zero.
      along = speed > 1e-4f ? along / speed : glm::vec2(1, 0);
      const float length = p.size * (1.2f + 0.35f * speed) * (0.6f + 0.4f * std::fabs(std::cos(p.angle)));
      r = (right * along.x + up * along.y) * length;
      u = (up * along.x - right * along.y) * (p.size * 0.7f);
    } else {
      // A piece of paper turning over: its height shrinks and grows as it flips. A puff stays round.
      const float flip = p.puff() ? 1.0f : 0.25f + 0.75f * std::fabs(std::cos(p.angle));
      r = right * p.size;
      u = up * (p.size * (p.puff() ? 1.0f : 0.6f) * flip);
    }
    const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
    // Two triangles along the diagonal from corner 0 to corner 2: six vertices of nine floats,
    // which is kFloatsPerParticle.
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const glm::vec3& v = corners[k];
      const float su = p.puff() ? kCornerUv[k][0] : 0.5f;
      const float sv = p.puff() || p.spark() ? kCornerUv[k][1] : 0.5f;
      out.insert(out.end(), {v.x, v.y, v.z, c.r, c.g, c.b, c.a, su, sv});
    }
  }
}

}  // namespace frontend
