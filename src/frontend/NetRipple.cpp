/*
 * Cuts the unit box into a fine grid and keeps up to four timed ripples, at most one for each net.
 * Start files a record, Find turns it into shader values in the model's own space, and Expire
 * drops the old ones. Live records fill the first active_ slots in no fixed order. The three
 * compare their times, so they need the same clock, in seconds.
 */
#include "frontend/NetRipple.h"

#include <algorithm>

namespace frontend {

MeshGeometry DividedBox(int cells) {
  MeshGeometry g;
  const int n = std::max(1, cells);
  // Each face: its normal axis, and the two axes it spans.
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      // Faces share no vertices, so each keeps its own flat normal along the edges: 24 cells give
      // 6 x 25 x 25 = 3750 vertices.
      const auto first = static_cast<std::uint32_t>(g.vertexCount());
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          glm::vec3 p(0.0f), normal(0.0f);
          p[axis] = 0.5f * sign;
          p[u] = -0.5f + static_cast<float>(i) / static_cast<float>(n);
          p[v] = -0.5f + static_cast<float>(j) / static_cast<float>(n);
          normal[axis] = sign;
          g.AddVertex(p.x, p.y, p.z, normal.x, normal.y, normal.z);
        }
      const auto row = static_cast<std::uint32_t>(n + 1);
      for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(n); ++j)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
          const std::uint32_t a = first + j * row + i;
          g.AddTriangle(a, a + 1, a + row + 1);
          g.AddTriangle(a, a + row + 1, a + row);
        }
    }
  return g;
}

void NetRipples::Start(const engine::Transform* net, const glm::vec3& struck, double now) {
  if (!net) return;
  Ripple* slot = nullptr;
  for (int i = 0; i < active_; ++i)
    if (ripples_[static_cast<std::size_t>(i)].net == net) slot = &ripples_[static_cast<std::size_t>(i)];
  if (!slot && active_ < static_cast<int>(ripples_.size())) slot = &ripples_[static_cast<std::size_t>(active_++)];
  // Only a full array gets here, so the search over every slot meets live records alone.
  if (!slot)
    slot = &*std::min_element(ripples_.begin(), ripples_.end(),
                              [](const Ripple& a, const Ripple& b) { return a.start < b.start; });
  *slot = {net, struck, now};
}

bool NetRipples::Find(const engine::Transform* net, const glm::mat4& model, double now, Wave& out) const {
  for (int i = 0; i < active_; ++i) {
    const Ripple& r = ripples_[static_cast<std::size_t>(i)];
    if (r.net != net || now - r.start > kSeconds || now < r.start) continue;
    const glm::vec3 scale{glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                          glm::length(glm::vec3(model[2]))};
    // A flattened model has no usable inverse, so its net counts as still.
    if (scale.x < 1e-6f || scale.y < 1e-6f || scale.z < 1e-6f) return false;
    glm::vec3 local(glm::inverse(model) * glm::vec4(r.struck, 1));
    local = glm::clamp(local, glm::vec3(-0.5f), glm::vec3(0.5f));
    // On a tie x wins over y and y over z; a scale of (4, 3, 0.1) gives 2, the z axis.
    const int thin = scale.x <= scale.y && scale.x <= scale.z ? 0 : scale.y <= scale.z ? 1 : 2;
    glm::vec3 axis(0.0f);
    axis[thin] = 1;
    out = {glm::vec4(local, static_cast<float>(now - r.start)), scale, axis};
    return true;
  }
  return false;
}

void NetRipples::Expire(double now) {
  for (int i = 0; i < active_;) {
    // The last live record fills the gap and i stays put, so that record is tested as well.
    if (now - ripples_[static_cast<std::size_t>(i)].start > kSeconds)
      ripples_[static_cast<std::size_t>(i)] = ripples_[static_cast<std::size_t>(--active_)];
    else
      ++i;
  }
}

}  // namespace frontend
