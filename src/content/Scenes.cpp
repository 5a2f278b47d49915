#include "content/Scenes.h"

#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "content/InGameScene.h"
#include "content/Widgets.h"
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
  engine::Text* notice = Label(world, "NoticeTxt", root, {0, -640}, 36, "");
  engine::Text* version = Label(world, "VersionTxt", root, {0, -860}, 32, "");

  Widget(world, "LoadingBarBack", root, {0, -520}, {800, 40})->AddComponent<engine::Image>()->color = {0.1f, 0.12f, 0.2f, 1};
  auto* bar = Widget(world, "InitializerLoading", root, {0, -520}, {800, 40})->AddComponent<engine::Image>();
  bar->color = {0.98f, 0.76f, 0.18f, 1};
  bar->fillMethod = engine::Image::FillMethod::Horizontal;
  bar->SetFillAmount(0);

  auto* init = initializer->AddComponent<InitializerManager>();
  init->ConnectionStatusTxt = status;
  init->NoticeTxt = notice;
  init->VersionTxt = version;
  init->InitializerLoading = bar;
  init->InitializeCanvas = canvas;
  init->Data = InitializeDataScript::instance;
}

}  // namespace

void RegisterScenes(engine::World& world) {
  world.RegisterScene(std::string(MetaData::Strings::Scenes::Entry), BuildEntry);
  world.RegisterScene(std::string(MetaData::Strings::Scenes::InGame), BuildInGame);
}

}  // namespace content
