#include "frontend/PickupWatch.h"

#include <utility>

namespace frontend {
namespace {

// The templates' tags for the two pick-ups and for balls.
constexpr std::string_view kGoldTag = "Gold", kKeyTag = "Key", kBallTag = "Ball";
// A ball this near a pick-up's centre is upon it: the pick-up's trigger (0.35) and the ball
// (0.25), with room for the ball's travel in one frame of a fast shot.
constexpr float kReach = 1.2f;

}  // namespace

PickupWatch::PickupWatch() {
  now_.reserve(64);
  before_.reserve(64);
  balls_.reserve(8);
  taken_.reserve(16);
}

void PickupWatch::BeginFrame() {
  now_.clear();
  balls_.clear();
}

void PickupWatch::See(engine::GameObject& object, const glm::vec3& at) {
  const std::string& tag = object.tag();
  if (tag == kBallTag) {
    balls_.push_back(at);
  } else if (tag == kGoldTag || tag == kKeyTag) {
    engine::Transform* board = object.transform().parent();
    now_.push_back({object.handle(), board ? board->gameObject().handle() : engine::Handle<engine::GameObject>(),
                    board != nullptr, at, tag == kGoldTag ? PickupKind::Gold : PickupKind::Key, false});
  }
}

const std::vector<TakenPickup>& PickupWatch::EndFrame() {
  for (Seen& s : now_)
    for (const glm::vec3& ball : balls_)
      if (glm::distance(ball, s.at) <= kReach) s.touched = true;
  taken_.clear();
  for (const Seen& s : before_)
    if (s.touched && !s.object && (!s.onBoard || s.board)) taken_.push_back({s.kind, s.at, glm::vec2(0), false});
  std::swap(now_, before_);
  return taken_;
}

}  // namespace frontend
