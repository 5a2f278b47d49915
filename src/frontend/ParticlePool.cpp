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
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return static_cast<float>(seed_ & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

void ParticlePool::Confetti(const glm::vec3& at, const glm::vec3& up, int count) {
  const glm::vec3 axis = glm::length(up) > 1e-6f ? glm::normalize(up) : glm::vec3(0, 1, 0);
  const glm::vec3 side = std::fabs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, {0, 1, 0})) : glm::vec3(1, 0, 0);
  const glm::vec3 other = glm::cross(axis, side);
  for (int i = 0; i < count && alive_ < particles_.size(); ++i) {
    const float around = Random() * 6.2831853f, spread = 0.25f + 0.75f * Random();
    const glm::vec3 dir = glm::normalize(axis + spread * (std::cos(around) * side + std::sin(around) * other));
    Particle& p = particles_[alive_++];
    p.position = at + 0.1f * (Random() - 0.5f) * side;
    p.velocity = dir * (4.0f + 4.0f * Random());
    p.colour = kParty[static_cast<std::size_t>(Random() * kParty.size()) % kParty.size()];
    p.age = 0;
    p.life = 1.4f + 0.8f * Random();
    p.size = 0.07f + 0.05f * Random();
    p.angle = Random() * 6.2831853f;
    p.spin = 6 + 10 * Random();
    p.spark = false;
  }
}

void ParticlePool::Sparkle(const glm::vec3& at, const glm::vec4& tint, int count) {
  for (int i = 0; i < count && alive_ < particles_.size(); ++i) {
    // A direction on the sphere, leaning upwards so the burst opens above the board.
    const float around = Random() * 6.2831853f, height = 2 * Random() - 0.6f;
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
    p.spark = true;
  }
}

void ParticlePool::Update(float seconds) {
  if (seconds <= 0) return;
  const float keep = std::exp(-kDrag * seconds);
  for (std::size_t i = 0; i < alive_;) {
    Particle& p = particles_[i];
    p.age += seconds;
    if (p.age >= p.life) {
      p = particles_[--alive_];  // the last live one takes the slot; the pool stays packed
      continue;
    }
    p.velocity.y -= kGravity * seconds;
    p.velocity *= keep;
    p.position += p.velocity * seconds;
    p.angle += p.spin * seconds;
    ++i;
  }
}

void ParticlePool::AppendQuads(const glm::vec3& right, const glm::vec3& up, std::vector<float>& out) const {
  for (std::size_t i = 0; i < alive_; ++i) {
    const Particle& p = particles_[i];
    const glm::vec4 c{p.colour.r, p.colour.g, p.colour.b, p.colour.a * std::clamp((p.life - p.age) * 3, 0.0f, 1.0f)};
    glm::vec3 r, u;
    float v0 = 0.5f, v1 = 0.5f;  // the ribbon shader's soft edge runs across v; 0.5 throughout is solid
    if (p.spark) {
      // A glint: a streak along its flight as the camera sees it, soft across, twinkling in length.
      glm::vec2 along(glm::dot(p.velocity, right), glm::dot(p.velocity, up));
      const float speed = glm::length(along);
      along = speed > 1e-4f ? along / speed : glm::vec2(1, 0);
      const float length = p.size * (1.2f + 0.35f * speed) * (0.6f + 0.4f * std::fabs(std::cos(p.angle)));
      r = (right * along.x + up * along.y) * length;
      u = (up * along.x - right * along.y) * (p.size * 0.7f);
      v0 = 0;
      v1 = 1;
    } else {
      // A piece of paper turning over: its height shrinks and grows as it flips.
      const float flip = 0.25f + 0.75f * std::fabs(std::cos(p.angle));
      r = right * p.size;
      u = up * (p.size * 0.6f * flip);
    }
    const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
    const float vs[4] = {v0, v0, v1, v1};
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const glm::vec3& v = corners[k];
      out.insert(out.end(), {v.x, v.y, v.z, c.r, c.g, c.b, c.a, 0.5f, vs[k]});
    }
  }
}

}  // namespace frontend
