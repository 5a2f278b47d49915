#pragma once
// Scene "Main": the main menu over a live preview of the next level's boards. The boards are
// assembled by the menu itself into the level holder and go on with it into the level.

namespace engine {
class World;
}

namespace content {

void BuildMain(engine::World& world);

}  // namespace content
