#pragma once
// The application-wide objects that live for the whole run: the application manager with the
// settings holder, the economy and the physics world, the analytics bridge, the ad manager, the push registration, the
// sound and music players and the level holder. Made once at start, kept across scene loads.

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace content {

engine::GameObject* CreateApplicationObjects(engine::World& world);

}  // namespace content
