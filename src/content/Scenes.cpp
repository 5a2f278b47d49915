#include "content/Scenes.h"

#include "core/MetaData.h"
#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "platform/World.h"

namespace content {

namespace {

// The first scene: for now a camera and the product's name. The splash and the start-up chain
// replace its content as they arrive.
void BuildEntry(engine::World& world) {
  engine::GameObject* camera = world.CreateObject("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  camera->transform().SetPosition({0, 6, -10});

  engine::GameObject* canvas = world.CreateObject("EntryCanvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::GameObject* title = world.CreateObject("Title", &canvas->transform());
  auto* rect = title->AddComponent<engine::RectTransform>();
  rect->sizeDelta = {900, 200};
  auto* text = title->AddComponent<engine::Text>();
  text->text = engine::Application::productName();
  text->fontSize = 120;
}

}  // namespace

void RegisterScenes(engine::World& world) {
  world.RegisterScene(std::string(MetaData::Strings::Scenes::Entry), BuildEntry);
}

}  // namespace content
