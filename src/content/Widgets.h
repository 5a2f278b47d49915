#pragma once
// Small builders for interface objects of the scenes: a rectangle, a label, an image, a button.

#include <string>

#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Math.h"
#include "engine/Text.h"

namespace content {

engine::GameObject* Widget(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                           engine::Vector2 size);
engine::Text* Label(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                    int fontSize, std::string text);
engine::Image* Picture(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                       engine::Vector2 size, std::string sprite, engine::Color colour = engine::Color::White());
// A full-screen panel in `colour` (clear for a see-through one), reported when shown or hidden.
engine::GameObject* ScreenPanel(engine::World& world, const char* name, engine::Transform& parent,
                                engine::Color colour);
// The same, built hidden, so that nothing reports it shown before a player can see it.
engine::GameObject* HiddenScreenPanel(engine::World& world, const char* name, engine::Transform& parent,
                                      engine::Color colour);
// A button with its face image and a caption child.
engine::Button* TextButton(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                           engine::Vector2 size, std::string caption);

}  // namespace content
