#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Camera* Camera::main() {
  World* world = World::TryCurrent();
  if (!world) return nullptr;
  for (Camera* camera : world->FindObjectsOfType<Camera>())
    if (camera->enabled() && camera->gameObject().CompareTag(MainCameraTag)) return camera;
  return nullptr;
}

Camera::Projection Camera::CurrentProjection() const {
  const Input& input = world().input();
  // A zero-sized window (minimised) must not turn every point into NaN.
  const float width = static_cast<float>(std::max(1, input.Width()));
  const float height = static_cast<float>(std::max(1, input.Height()));
  const float tanHalfY = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  return {width, height, tanHalfY, tanHalfY * width / height};
}

Ray Camera::ScreenToWorldRay(Vector2 screenPoint) const {
  const Projection p = CurrentProjection();
  const float ndcX = 2 * screenPoint.x / p.width - 1;
  const float ndcY = 2 * screenPoint.y / p.height - 1;
  // Direction in camera space at unit depth, then the near-plane point along it.
  const Vector3 local{ndcX * p.tanHalfX, ndcY * p.tanHalfY, 1};
  const Quaternion rotation = transform().rotation();
  return {transform().position() + rotation * (local * nearClip), (rotation * local).Normalized()};
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
  const Projection p = CurrentProjection();
  const Vector3 local = transform().rotation().Inverse() * (worldPoint - transform().position());
  // A point in the camera's own plane would divide by zero; nudge it off rather than give inf.
  constexpr float kMinDepth = 1e-6f;
  const float depth = std::fabs(local.z) < kMinDepth ? (local.z < 0 ? -kMinDepth : kMinDepth) : local.z;
  const float ndcX = local.x / (depth * p.tanHalfX);
  const float ndcY = local.y / (depth * p.tanHalfY);
  return {(ndcX + 1) * 0.5f * p.width, (ndcY + 1) * 0.5f * p.height, local.z};
}

}  // namespace engine
