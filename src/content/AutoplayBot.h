#pragma once
// Plays the player's side of a level as a person would, through the touch input alone: waits a
// moment once the ball is ready, finds a bend with the opponent's search from the player's tee,
// turns it into a sideways drag in pixels for the current screen, shakes it by its skill, and
// drags. Lives on its own object across scene loads; it plays whatever level is running.

#include <vector>

#include "engine/Component.h"
#include "engine/Sequence.h"

class PlayerInput;

namespace engine {
class World;
class Transform;
}  // namespace engine

namespace content {

class AutoplayBot : public engine::Component {
 public:
  // 0 drags anywhere within a wide spread of the found bend, 1 drags exactly the found bend.
  float skill = 0.8f;
  // A person's pause before each shot (a look at the board), in seconds, drawn anew every time.
  float minPause = 1.5f, maxPause = 3;
  // Frames the finger takes from the centre to the end of the drag: about a third of a second.
  int dragFrames = 20;

  // The sideways drag, in pixels, that asks the player's control for a bend of `bend` in the
  // opponent's units (half a player drag unit each) on a screen `screenWidth` pixels wide.
  static float DragPixels(float bend, int screenWidth);
  // The finger's sideways offsets, one a frame, for a drag ending at `pixels`.
  static std::vector<float> DragSteps(float pixels, int frames);

  // The bend the last search settled on (opponent units), whether it met the goal, and the drag
  // sent for it; for the trace and tests.
  float lastBend = 0;
  bool lastFound = false;
  float lastDrag = 0;
  int shots = 0;

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Sequence Play();
  static PlayerInput* Player();
  static bool Ready(const PlayerInput& player);
  // Searches a bend for the player's current stage; the drag to send, without noise.
  float PlanDrag(PlayerInput& player, int screenWidth);
  engine::Transform* markers_[3] = {nullptr, nullptr, nullptr};
};

// Makes the bot's object (kept across scene loads) with the given skill.
AutoplayBot* StartAutoplay(engine::World& world, float skill);

}  // namespace content
