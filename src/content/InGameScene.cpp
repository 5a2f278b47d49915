/*
 * Builds the level scene from the loaded content. BuildInGame fetches the shared content and then
 * runs BuildScene inside the world's Build call. BuildScene creates the camera, the water and the
 * end poses first, then one manager object that carries the level, player and opponent components,
 * and last the canvas. Tuned values are copied from the content's scene values into component
 * fields, and components learn of each other through the pointers stored in those fields. That
 * fixes the order: whatever a field points at, or a button binds to, must already exist.
 */
#include "content/InGameScene.h"

#include <string>

#include "content/GameContent.h"
#include "content/OfferScreens.h"
#include "content/Widgets.h"
#include "level/AiManger.h"
#include "level/BalloonInGameManager.h"
#include "level/CameraFollow.h"
#include "level/GameManger.h"
#include "level/PlayerInput.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/LineRenderer.h"
#include "system/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;

// Makes a bare object at a tuned pose and leaves any components to the caller. The main camera is
// made this way too, so its pose is read just like the end poses.
GameObject* Marker(engine::World& world, const std::string& name, const Pose& pose,
                   engine::Transform* parent = nullptr) {
  GameObject* o = world.CreateObject(name, parent);
  o->transform().SetPosition(pose.position);
  o->transform().SetEulerAngles(pose.rotation);
  return o;
}

// Control-point markers of one side, children of the level manager.
void Points(engine::World& world, GameObject& owner, const char* prefix, engine::Handle<GameObject>* out[4]) {
  // The array holds the addresses of the owner's four handle fields, so assigning through it fills
  // point1 to point4 directly. Names count from 1: index 0 with "PlayerPoint" gives
  // "PlayerPoint1".
  for (int k = 0; k < 4; ++k) *out[k] = world.CreateObject(prefix + std::to_string(k + 1), &owner.transform());
}

// Creates the heads-up display and the result panels, and stores in the level component the parts
// it works with. The level must already exist, because its fields are filled here and the continue
// button binds to its address.
void BuildLevelScreen(engine::World& world, GameManger& level) {
  GameObject* canvas = world.CreateObject("LevelCanvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::Transform& root = canvas->transform();

  // The play panel is see-through: it carries only the heads-up display over the boards.
  GameObject* play = ScreenPanel(world, "GamePlayPanel", root, engine::Color::Clear());
  engine::Transform& hud = play->transform();
  level.GamePlayPanel = play;
  level.LevelText = Label(world, "LevelText", hud, {-420, 820}, 56, "1");
  level.NextLevelText = Label(world, "NextLevelText", hud, {420, 820}, 56, "2");
  Picture(world, "LevelBarBack", hud, {0, 820}, {640, 36}, "", {0.1f, 0.12f, 0.2f, 1});
  // Lies exactly over LevelBarBack and is created after it, so the filled part covers the dark
  // strip. The fill starts at 0, which leaves the whole strip showing.
  engine::Image* bar = Picture(world, "LevelBar", hud, {0, 820}, {640, 36}, "", {0.3f, 0.85f, 0.4f, 1});
  bar->fillMethod = engine::Image::FillMethod::Horizontal;
  bar->SetFillAmount(0);
  level.LevelBar = bar;
  level.giftIcon = &Picture(world, "GiftIcon", hud, {500, 820}, {90, 90}, "gift")->gameObject();
  // No click handler is attached here; the level component receives the button itself.
  level.skipButton = TextButton(world, "SkipButton", hud, {380, -780}, {260, 110}, "SKIP");

  GameObject* row = Widget(world, "BalloonRow", hud, {-330, 700}, {330, 100});
  auto* balloons = row->AddComponent<BalloonInGameManager>();
  balloons->emptyBalloon = "balloon_empty";
  balloons->fullBallon = "balloon_full";
  // The centres fall at x -110, 0 and 110 within the 330-unit row. Each picture is 90 wide, which
  // leaves 20 units between neighbours. All three start with the same sprite name as emptyBalloon.
  for (int k = 0; k < 3; ++k) {
    const std::string name = "Balloon" + std::to_string(k + 1);
    balloons->balloonList.emplace_back(Picture(world, name.c_str(), row->transform(),
                                               {-110.0f + 110.0f * static_cast<float>(k), 0}, {90, 100},
                                               "balloon_empty"));
  }

  GameObject* win = HiddenScreenPanel(world, "WinPanel", root, {0, 0, 0, 0.55f});
  level.WinPanel = win;
  Label(world, "WinTitle", win->transform(), {0, 520}, 110, "LEVEL COMPLETE")->color = engine::Color::White();
  TextButton(world, "ButtonGoMainMenu", win->transform(), {0, -620}, {520, 150}, "CONTINUE")
      ->onClick.Add<&GameManger::ButtonGoMainMenu>(&level);
  // Starts at nothing; the win scales it up.
  engine::Image* winImage = Picture(world, "WinImage", root, {0, 150}, {600, 600}, "win_cup");
  winImage->transform().SetLocalScale(Vector3::Zero());
  level.WinImage = &winImage->gameObject();

  GameObject* lose = HiddenScreenPanel(world, "LosePanel", root, {0, 0, 0, 0.55f});
  level.LosePanel = lose;
  Label(world, "LoseTitle", lose->transform(), {0, 520}, 110, "YOU LOSE")->color = engine::Color::White();

  // Comes after the balloon row because the offer screens are handed its component.
  BuildOfferScreens(world, root, level, *balloons);
}

// Lays out the scene in dependency order: the follow component and the end markers come before the
// level component that refers to them, and the screen comes after the level component it fills.
void BuildScene(engine::World& world, const GameContent& content) {
  const LevelSceneValues& v = content.scene;

  GameObject* camera = Marker(world, "Main Camera", v.camera);
  camera->SetTag(std::string(engine::Camera::MainCameraTag));
  camera->AddComponent<engine::Camera>();
  auto* follow = camera->AddComponent<CameraFollow>();
  follow->followSpeed = v.followSpeed;
  follow->offset = v.followOffset;

  AddWater(world);

  // Where the sides and the camera stand once the level is over, with a podium to stand on.
  GameObject* first = Marker(world, "FirstPostion", v.FirstPostion);
  GameObject* second = Marker(world, "SecondPostion", v.SecondPostion);
  GameObject* cameraLast = Marker(world, "CameraLastPostion", v.CameraLastPostion);
  GameObject* podium = world.CreateObject("Podium");
  // The drop of 0.3 is half the 0.6 height scale below. For a mesh one unit high and centred on
  // its origin, the top then lies exactly at the FirstPostion height, so change the two numbers
  // together.
  podium->transform().SetPosition(
      {v.FirstPostion.position.x, v.FirstPostion.position.y - 0.3f, v.FirstPostion.position.z});
  podium->transform().SetLocalScale({3, 0.6f, 1.5f});
  auto* podiumMesh = podium->AddComponent<engine::MeshRenderer>();
  podiumMesh->material = "Podium";

  // The level manager finds both shot controls on its own object.
  GameObject* manager = world.CreateObject("LevelManager");
  auto* level = manager->AddComponent<GameManger>();
  auto* player = manager->AddComponent<PlayerInput>();
  auto* ai = manager->AddComponent<AiManger>();

  level->AnimationTime = v.AnimationTime;
  level->skinOffset = v.skinOffset;
  level->cameraFollow = follow;
  level->FirstPostion = first;
  level->SecondPostion = second;
  level->CameraLastPostion = cameraLast;
  level->nextGift = v.nextGift;
  // Both sides start from the same character template.
  level->PlayerSkin = content.character;
  level->AiSkin = content.character;
  level->skinsData = content.skins;
  level->BallsData = content.balls;

  player->shotTime = v.shotTime;
  player->MidPointsMaxDistance = v.MidPointsMaxDistance;
  player->LastPointsMaxDistance = v.LastPointsMaxDistance;
  player->Sens = v.Sens;
  player->pointsCount = v.pointsCount;
  // Addresses of the component's own handles, in the order Points numbers them; swapping two
  // entries would swap the control points.
  engine::Handle<GameObject>* playerPoints[4] = {&player->point1, &player->point2, &player->point3, &player->point4};
  Points(world, *manager, "PlayerPoint", playerPoints);
  GameObject* line = world.CreateObject("PathLine", &manager->transform());
  auto* renderer = line->AddComponent<engine::LineRenderer>();
  renderer->startWidth = 0.12f;
  renderer->endWidth = 0.04f;
  renderer->material = "AimLine";
  renderer->SetEnabled(false);  // shown while the finger is down
  player->PathlineRenderer = renderer;

  // The opponent has its own shot values, taken from the fields prefixed with ai, so tuning the
  // player's shot leaves the opponent's unchanged.
  ai->AiSettings = content.ai;
  ai->shotTime = v.aiShotTime;
  ai->MidPointsMaxDistance = v.aiMidPointsMaxDistance;
  ai->LastPointsMaxDistance = v.aiLastPointsMaxDistance;
  ai->Sens = v.aiSens;
  ai->LoopRoadAddition = v.LoopRoadAddition;
  engine::Handle<GameObject>* aiPoints[4] = {&ai->point1, &ai->point2, &ai->point3, &ai->point4};
  Points(world, *manager, "AiPoint", aiPoints);

  BuildLevelScreen(world, *level);
}

}  // namespace

void AddWater(engine::World& world) {
  // Below the boards, so the camera never looks past a board's edge into empty sky.
  GameObject* water = world.CreateObject("Water");
  // With the scale below, the plane measures 600 x 600 units. Centred here, it reaches from x -300
  // to 300 and from z -150 to 450.
  water->transform().SetPosition({0, -1.5f, 150});
  water->transform().SetLocalScale({60, 1, 60});  // the plane mesh is 10 x 10
  auto* waterMesh = water->AddComponent<engine::MeshRenderer>();
  waterMesh->mesh = engine::MeshKind::Plane;
  waterMesh->material = "Water";
  waterMesh->castShadow = false;
}

// The content is fetched before Build is called, so a failed read never starts the build. An
// AssetError thrown during the build is caught here as well; other exception types pass through to
// the caller.
void BuildInGame(engine::World& world) {
  try {
    const GameContent& content = GameContent::Shared();
    world.Build([&] { BuildScene(world, content); });
  } catch (const AssetError& e) {
    // The level cannot be played without its data; the message says what to mend.
    engine::Log::Error(std::string("scene InGame not built: ") + e.what());
    // Must follow the log entry, since its "see above" refers to that message.
    world.ReportDataDamaged("scene InGame cannot be built (see above)");
  }
}

}  // namespace content
