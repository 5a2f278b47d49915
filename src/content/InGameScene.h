#pragma once
// Scene "InGame": the level manager with the player's and the opponent's shot controls, the
// camera, the level screen (progress, skip, balloons, win and lose panels) and the end poses.
// The stage boards are not part of it: they come from the level holder.

namespace engine {
class World;
}

namespace content {

void BuildInGame(engine::World& world);
// The water under the boards; the menu's preview of the boards stands on it too.
void AddWater(engine::World& world);

}  // namespace content
