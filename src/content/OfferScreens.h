#pragma once
// The level screen's part after a win: the key offer, the surprise box, the blueprint unlock
// offer and the best reward chest, with the reward list's controller; and the buttons of the
// win and lose panels. Built into the level's canvas, hidden until the level needs them.

namespace engine {
class Transform;
class World;
}  // namespace engine

class GameManger;
class BalloonInGameManager;

namespace content {

// Slots of the chest screen; every chest of the reward model must fill exactly this many.
inline constexpr int kChestSlots = 6;

void BuildOfferScreens(engine::World& world, engine::Transform& canvas, GameManger& level,
                       BalloonInGameManager& balloons);

}  // namespace content
