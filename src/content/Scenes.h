#pragma once
// Registers the game's scenes with the world.

namespace engine {
class World;
}

namespace content {

void RegisterScenes(engine::World& world);

}  // namespace content
