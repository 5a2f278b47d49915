/*
 * Builds scene objects under a given parent and returns either the new object or the component put
 * on it. Widget creates the object and its rectangle; Label and Picture add one drawn component to
 * it, while the panels and the button stack further components on top of that. Nothing is kept
 * between calls, so a caller that needs the object later must hold on to the returned pointer.
 */
#include "content/Widgets.h"

#include "engine/Canvas.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace content {

engine::GameObject* Widget(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                           engine::Vector2 size) {
  engine::GameObject* o = world.CreateObject(name, &parent);
  auto* rect = o->AddComponent<engine::RectTransform>();
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return o;
}

engine::Text* Label(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                    int fontSize, std::string text) {
  // The box is 900 wide whatever the text and half as tall again as the font, so size 40 gives 900
  // by 60.
  auto* label =
      Widget(world, name, parent, position, {900, static_cast<float>(fontSize) * 1.5f})->AddComponent<engine::Text>();
  label->fontSize = fontSize;
  label->text = std::move(text);
  return label;
}

engine::Image* Picture(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                       engine::Vector2 size, std::string sprite, engine::Color colour) {
  auto* image = Widget(world, name, parent, position, size)->AddComponent<engine::Image>();
  image->sprite = std::move(sprite);
  image->color = colour;
  return image;
}

engine::GameObject* ScreenPanel(engine::World& world, const char* name, engine::Transform& parent,
                                engine::Color colour) {
  // The size is the canvas default reference resolution; the size of `parent` plays no part.
  engine::GameObject* panel = Widget(world, name, parent, {0, 0}, engine::Canvas::kDefaultReferenceResolution);
  panel->AddComponent<engine::Image>()->color = colour;
  panel->AddComponent<engine::Panel>();
  return panel;
}

engine::GameObject* HiddenScreenPanel(engine::World& world, const char* name, engine::Transform& parent,
                                      engine::Color colour) {
  engine::GameObject* panel = ScreenPanel(world, name, parent, colour);
  panel->SetActive(false);
  return panel;
}

engine::Button* TextButton(engine::World& world, const char* name, engine::Transform& parent, engine::Vector2 position,
                           engine::Vector2 size, std::string caption) {
  // Face and button share one object, called `name`. The caption is its child and stays at font
  // size 40, so `size` changes the face but not the text.
  engine::Image* face = Picture(world, name, parent, position, size, "button");
  auto* button = face->gameObject().AddComponent<engine::Button>();
  Label(world, "Caption", face->transform(), {0, 0}, 40, std::move(caption));
  return button;
}

}  // namespace content
