/*
 * Gives the world a builder for each of the game's three scenes and holds the builder of the
 * first. BuildEntry makes a camera, a loading canvas under the initializer's object and a separate
 * splash canvas above it. It then puts the created widgets into the fields of InitializerManager
 * and Entry, the scripts that run the two canvases. The builders of the other two scenes come from
 * their own headers.
 */
#include "content/Scenes.h"

#include "app/Entry.h"
#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "content/InGameScene.h"
#include "content/MainScene.h"
#include "content/Widgets.h"
#include "core/MetaData.h"
#include "system/Application.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace content {

namespace {

// The first scene: the loading screen with its bar, and the initializer that reads the catalog,
// loads the profile and then asks for the main menu.
void BuildEntry(engine::World& world) {
  engine::GameObject* camera = world.CreateObject("Main Camera");
  camera->SetTag(std::string(engine::Camera::MainCameraTag));
  camera->AddComponent<engine::Camera>();
  camera->transform().SetPosition({0, 6, -10});

  // The initializer's object carries the loading canvas, so both survive into the menu.
  engine::GameObject* initializer = world.CreateObject("Initializer");
  engine::GameObject* canvas = world.CreateObject("InitializeCanvas", &initializer->transform());
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Panel>();
  engine::Transform& root = canvas->transform();
  // Created first, so the texts and the bar that follow are drawn over it.
  Picture(world, "LoadingBackground", root, {0, 0}, engine::Canvas::kDefaultReferenceResolution, "",
          {0.08f, 0.1f, 0.22f, 1});
  engine::Text* title = Label(world, "Title", root, {0, 300}, 120, engine::Application::productName());
  title->color = engine::Color::White();
  title->bold = true;
  // This text and the two below start empty and are handed to the initializer further down, which
  // has them to write to.
  engine::Text* status = Label(world, "ConnectionStatusTxt", root, {0, -420}, 40, "");
  status->color = {0.8f, 0.84f, 0.95f, 1};
  engine::Text* notice = Label(world, "NoticeTxt", root, {0, -640}, 36, "");
  notice->color = {1.0f, 0.86f, 0.45f, 1};
  engine::Text* version = Label(world, "VersionTxt", root, {0, -860}, 32, "");
  version->color = {0.6f, 0.64f, 0.75f, 1};

  // The back has the same place and size as the bar and is created before it, so it shows through
  // where the bar is not yet filled.
  Widget(world, "LoadingBarBack", root, {0, -520}, {800, 40})->AddComponent<engine::Image>()->color = {0.1f, 0.12f,
                                                                                                       0.2f, 1};
  auto* bar = Widget(world, "InitializerLoading", root, {0, -520}, {800, 40})->AddComponent<engine::Image>();
  bar->color = {0.98f, 0.76f, 0.18f, 1};
  bar->fillMethod = engine::Image::FillMethod::Horizontal;
  bar->SetFillAmount(0);

  // Sits on the initializer's object, the canvas's parent. It is added before the quit button
  // because the button's click is bound to it.
  auto* init = initializer->AddComponent<InitializerManager>();
  // Only a start-up that cannot go on shows it.
  engine::GameObject* damaged = Widget(world, "DataDamagedPanel", root, {0, -760}, {460, 120});
  damaged->AddComponent<engine::Panel>();
  engine::Button* quit = TextButton(world, "ButtonQuitGame", damaged->transform(), {0, 0}, {460, 120}, "QUIT");
  quit->onClick.Add<&InitializerManager::ButtonQuitGame>(init);
  // Hidden once its button is built and bound. The initializer receives the panel itself, so
  // switching that on brings the button with it.
  damaged->SetActive(false);

  init->ConnectionStatusTxt = status;
  init->NoticeTxt = notice;
  init->DataDamagedPanel = damaged;
  init->VersionTxt = version;
  init->InitializerLoading = bar;
  init->InitializeCanvas = canvas;
  // Read at the moment the scene is built, so the data object must exist by then; otherwise this
  // field stays null.
  init->Data = InitializeDataScript::instance;

  // The splash over the loading screen: the logo fades in, then its panel gives way to the
  // loading screen, and the splash's own bar follows the background load of the menu.
  engine::GameObject* splash = world.CreateObject("SplashCanvas");
  // The higher order puts this canvas over the loading one, whose order is left at its default.
  splash->AddComponent<engine::Canvas>()->sortingOrder = 10;
  splash->AddComponent<engine::RectTransform>();
  engine::Image* logoPanel = Picture(world, "LogoPanel", splash->transform(), {0, 0},
                                     engine::Canvas::kDefaultReferenceResolution, "", {0.02f, 0.03f, 0.08f, 1});
  logoPanel->gameObject().AddComponent<engine::Panel>();
  // Starts with alpha 0 so that it can fade in. It is a child of the panel, and goes when the
  // panel is switched off.
  engine::Image* logo = Picture(world, "Logo", logoPanel->transform(), {0, 120}, {520, 520}, "star", {1, 1, 1, 0});
  engine::Text* name = Label(world, "LogoText", logo->transform(), {0, -380}, 110, engine::Application::productName());
  name->color = engine::Color::White();
  name->bold = true;
  // A child of the canvas and not of the logo panel, so it stays visible after that panel has
  // gone.
  engine::Image* fullbar =
      Picture(world, "Fullbar", splash->transform(), {0, -940}, {1080, 16}, "", {0.98f, 0.76f, 0.18f, 1});
  fullbar->fillMethod = engine::Image::FillMethod::Horizontal;
  fullbar->SetFillAmount(0);
  auto* entry = splash->AddComponent<Entry>();
  entry->logo = logo;
  entry->LogoPanel = &logoPanel->gameObject();
  entry->fullbar = fullbar;
}

}  // namespace

// Scenes are loaded by these same MetaData names, as PlayLevel does with InGame, so the
// registration has to come before the first load.
void RegisterScenes(engine::World& world) {
  world.RegisterScene(std::string(MetaData::Strings::Scenes::Entry), BuildEntry);
  world.RegisterScene(std::string(MetaData::Strings::Scenes::Main), BuildMain);
  world.RegisterScene(std::string(MetaData::Strings::Scenes::InGame), BuildInGame);
}

}  // namespace content
