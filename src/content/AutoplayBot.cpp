#include "content/AutoplayBot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "level/AiManger.h"
#include "level/GameManger.h"
#include "level/PlayerInput.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace content {

namespace {

using engine::Vector3;

// The player's control counts a drag in units of 35 % of the screen width.
constexpr float kPlayerUnitOfWidth = 0.35f;
// At skill 0 the drag lands anywhere within this many player drag units of the planned one.
constexpr float kWidestMiss = 1.0f;

}  // namespace

float AutoplayBot::DragPixels(float bend, int screenWidth) {
  // The opponent's unit is half the player's: a bend of 1 is two player units.
  return 2 * bend * kPlayerUnitOfWidth * static_cast<float>(std::max(1, screenWidth));
}

std::vector<float> AutoplayBot::DragSteps(float pixels, int frames) {
  frames = std::max(1, frames);
  std::vector<float> steps;
  for (int k = 1; k <= frames; ++k) steps.push_back(pixels * static_cast<float>(k) / static_cast<float>(frames));
  return steps;
}

void AutoplayBot::Awake() {
  // Markers of its own to lay candidate curves on, so the player's preview is never disturbed.
  for (int k = 0; k < 3; ++k)
    markers_[k] = &world().CreateObject("AutoplayPoint" + std::to_string(k + 2), &transform())->transform();
}

void AutoplayBot::Start() { StartSequence(Play()); }

bool AutoplayBot::Ready(const PlayerInput& player) {
  return player.enabled() && !player.GameEnd && !player.isShooting && !player.stopMove;
}

float AutoplayBot::PlanDrag(PlayerInput& player, int screenWidth) {
  const PlayerInput::CurvePoints rest{player.point1StartPostion, player.point2StartPostion, player.point3StartPostion,
                                      player.point4StartPostion};
  const float unit = DragPixels(0.5f, screenWidth);
  std::vector<Vector3> samples;
  // Each candidate is bent exactly as the player's control will bend it for that drag, frame by
  // frame, so the curve checked is the curve the finger asks for.
  // The opponent's search step when there is an opponent; the search's own default otherwise.
  const AiManger* ai = GameManger::instance ? GameManger::instance->AiManger.Get() : nullptr;
  const AiManger::SearchResult found = AiManger::SearchBend(ai ? ai->LoopRoadAddition : 0, [&](float bend) {
    for (float x : DragSteps(DragPixels(bend, screenWidth), dragFrames))
      PlayerInput::BendPoints(x / unit, player.Sens, player.MidPointsMaxDistance, player.LastPointsMaxDistance, rest,
                              *markers_[0], *markers_[1], *markers_[2]);
    const std::array<Vector3, 4> points{rest.p1, markers_[0]->position(), markers_[1]->position(),
                                        markers_[2]->position()};
    return AiManger::PathAccepted(points, false, samples);
  });
  lastBend = found.input;
  lastFound = found.found;
  // With nothing found a person would still try: straight at the goal.
  return found.found ? DragPixels(found.input, screenWidth) : 0.0f;
}

PlayerInput* AutoplayBot::Player() {
  GameManger* level = GameManger::instance;
  if (!level || level->GameEnd) return nullptr;
  return level->playerInput.Get();
}

engine::Sequence AutoplayBot::Play() {
  auto& random = engine::Random::Global();
  // The player's control is looked up anew after every wait: a level may end or be replaced
  // while the bot waits, and it keeps no hold on the level's objects.
  for (;;) {
    co_await engine::WaitUntil([] {
      PlayerInput* player = Player();
      return player && Ready(*player);
    });
    co_await engine::WaitSeconds(random.Range(minPause, maxPause));
    PlayerInput* player = Player();
    if (!player || !Ready(*player)) continue;  // the level moved on while it waited

    engine::Input& input = world().input();
    const int width = input.Width();
    const float planned = PlanDrag(*player, width);
    const float spread = (1 - std::clamp(skill, 0.0f, 1.0f)) * kWidestMiss * DragPixels(0.5f, width);
    lastDrag = planned + random.Range(-spread, spread);
    ++shots;

    // One touch event takes effect a frame: down at the centre, the drag, then the lift.
    const engine::Vector2 centre{static_cast<float>(width) / 2, static_cast<float>(input.Height()) / 2};
    input.QueueTouchDown(centre);
    for (float x : DragSteps(lastDrag, dragFrames)) input.QueueTouchMove({centre.x + x, centre.y});
    input.QueueTouchUp();
    // The shot starts when the lift is read; wait for it before looking for the next one.
    co_await engine::WaitUntil([this] { return !world().input().HasPendingTouch(); });
    co_await engine::NextFrame();
  }
}

AutoplayBot* StartAutoplay(engine::World& world, float skill) {
  AutoplayBot* bot = nullptr;
  world.Build([&] {
    engine::GameObject* o = world.CreateObject("AutoplayBot");
    bot = o->AddComponent<AutoplayBot>();
    bot->skill = skill;
    world.DontDestroyOnLoad(o);
  });
  return bot;
}

}  // namespace content
