#include "frontend/BoardSlide.h"

#include "frontend/EffectCurves.h"
#include "engine/GameObject.h"

namespace frontend {
namespace {

constexpr std::string_view kHolderName = "LevelHolder";

}  // namespace

void BoardSlide::Update(engine::World& world, const engine::Camera* camera, double now) {
  sliding_ = false;
  if (!holder_) holder_ = engine::Handle<engine::GameObject>(world.Find(kHolderName));
  if (!holder_ || !camera || !holder_->activeInHierarchy()) return;
  // Where the camera's line of sight meets the boards' level; straight ahead when it looks up.
  const engine::Vector3 eye = camera->transform().position(), ahead = camera->transform().forward();
  const float ground = holder_->transform().position().y;
  const float reach = ahead.y < -0.05f ? (ground - eye.y) / ahead.y : 10.0f;
  const float focus = eye.z + ahead.z * reach;
  // The boards run along +z: the one in view is the farthest that starts at or before it.
  engine::GameObject* inView = nullptr;
  float start = 0;
  for (engine::Transform* board : holder_->transform().children()) {
    if (!board->gameObject().activeInHierarchy()) continue;
    const float z = board->position().z;
    if (z <= focus && (!inView || z > start)) {
      inView = &board->gameObject();
      start = z;
    }
  }
  if (!inView) return;
  if (current_ != inView) {
    // Onwards to the next stage, or a fresh level's boards: a slide. Back along the boards (the
    // camera's way to the podium at the end) passes over them as they are.
    const bool onwards = !current_ || start > current_->transform().position().z;
    current_ = engine::Handle<engine::GameObject>(inView);
    if (onwards) since_ = now;
  }
  const float left = effects::BoardSlideLeft(static_cast<float>(now - since_));
  offset_ = glm::vec3(effects::kBoardSlideDistance * left, 0, 0);
  sliding_ = left > 0;
}

}  // namespace frontend
