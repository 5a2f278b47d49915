#pragma once
// The store screen of scene "Main": four pages of item cards in a ring, with their page
// controllers, built hidden into the menu's canvas and handed to the menu as `storeUI2`.

namespace engine {
class Transform;
class World;
}  // namespace engine

class MainMenuManger;

namespace content {

// Cards a store page holds at most: six rows of six.
inline constexpr int kStorePageCards = 36;

void BuildStoreScreen(engine::World& world, engine::Transform& canvas, MainMenuManger& menu);

}  // namespace content
