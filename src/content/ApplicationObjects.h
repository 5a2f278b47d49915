#pragma once
// The application-wide objects that live for the whole run: the application manager with the
// settings holder and the economy, and the analytics bridge. Made once at start, kept across
// scene loads.

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace content {

engine::GameObject* CreateApplicationObjects(engine::World& world);

}  // namespace content
