#include "content/Scenes.h"

#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "core/MetaData.h"
#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "platform/World.h"

namespace content {

namespace {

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
  auto* label = Widget(world, name, parent, position, {900, static_cast<float>(fontSize) * 1.5f})->AddComponent<engine::Text>();
  label->fontSize = fontSize;
  label->text = std::move(text);
  return label;
}

// The first scene: the loading screen with its bar, and the initializer that reads the catalog,
// loads the profile and then asks for the main menu.
void BuildEntry(engine::World& world) {
  engine::GameObject* camera = world.CreateObject("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  camera->transform().SetPosition({0, 6, -10});

  // The initializer's object carries the loading canvas, so both survive into the menu.
  engine::GameObject* initializer = world.CreateObject("Initializer");
  engine::GameObject* canvas = world.CreateObject("InitializeCanvas", &initializer->transform());
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::Transform& root = canvas->transform();
  Label(world, "Title", root, {0, 300}, 120, engine::Application::productName());
  engine::Text* status = Label(world, "ConnectionStatusTxt", root, {0, -420}, 40, "");
  engine::Text* version = Label(world, "VersionTxt", root, {0, -860}, 32, "");

  Widget(world, "LoadingBarBack", root, {0, -520}, {800, 40})->AddComponent<engine::Image>()->color = {0.1f, 0.12f, 0.2f, 1};
  auto* bar = Widget(world, "InitializerLoading", root, {0, -520}, {800, 40})->AddComponent<engine::Image>();
  bar->color = {0.98f, 0.76f, 0.18f, 1};
  bar->fillMethod = engine::Image::FillMethod::Horizontal;
  bar->SetFillAmount(0);

  auto* init = initializer->AddComponent<InitializerManager>();
  init->ConnectionStatusTxt = status;
  init->VersionTxt = version;
  init->InitializerLoading = bar;
  init->InitializeCanvas = canvas;
  init->Data = InitializeDataScript::instance;
}

}  // namespace

void RegisterScenes(engine::World& world) {
  world.RegisterScene(std::string(MetaData::Strings::Scenes::Entry), BuildEntry);
}

}  // namespace content
