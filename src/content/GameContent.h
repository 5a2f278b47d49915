#pragma once
// Everything the designers set up for level play, read from assets/ (see assets/README.md):
// the boards, the level catalogue, the opponent difficulties, the ball, character and pick-up
// templates, the material table and the level scene's values. Loading checks it all, so a game
// that starts with it never meets a half-made asset later.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/NodeLoader.h"
#include "level/LevelAssets.h"
#include "level/LevelBuilder.h"
#include "engine/Math.h"
#include "engine/World.h"

namespace content {

struct Pose {
  engine::Vector3 position;
  engine::Vector3 rotation;  // Euler degrees
};

struct Material {
  std::string name;
  engine::Color colour;
  std::string pattern;  // balls only: how the colour is laid on the sphere
  std::string group;    // the section of materials.json: balls, opponentBalls, characters, scenery
};

// Values of the level scene that designers tune.
struct LevelSceneValues {
  engine::Vector3 skinOffset{-0.8f, 0, -0.4f};
  Pose FirstPostion, SecondPostion, CameraLastPostion, camera;
  float followSpeed = 5;
  engine::Vector3 followOffset{2.33f, 7.14f, -8.12f};
  float shotTime = 1, MidPointsMaxDistance = 4, LastPointsMaxDistance = 1, Sens = 0.6f;
  int pointsCount = 20;
  float aiShotTime = 1, aiMidPointsMaxDistance = 4, aiLastPointsMaxDistance = 1, aiSens = 0.6f;
  float LoopRoadAddition = 0.05f;
  float KeyShowImpressionRate = 0.2f, GoldShowImpressionRate = 0.4f;
  float AnimationTime = 1;
  int nextGift = 5;
};

// Values of the main menu that designers tune.
struct MenuSceneValues {
  int SkinPrice = 500;  // gold for one draw on the menu shop's skin shelf
  int BallPrice = 500;  // and on its ball shelf
};

struct GameContent {
  std::vector<Material> materials;  // every name a mesh may use
  std::map<std::string, engine::Template, std::less<>> boards;
  LevelContinarSettings levels;
  std::vector<AiSettings> ai;
  BallsSkinsSettings balls;
  SkinsSettings skins;
  engine::Template character, key, gold;
  LevelSceneValues scene;
  MenuSceneValues menu;

  // Throws AssetError naming the file and the field.
  static GameContent Load(const std::filesystem::path& assetsDir);
  // The game's own assets (engine::Resources::AssetsDir()), read on first use. A failed read
  // throws every time it is asked for, with the same message.
  static const GameContent& Shared();

  // The single files, for tools and tests.
  static std::vector<Material> LoadMaterials(const std::filesystem::path& file);
  static engine::Template LoadBoard(const std::filesystem::path& file, const MaterialNames* materials);
  static std::vector<AiSettings> LoadAi(const std::filesystem::path& file);
  static MenuSceneValues LoadMenu(const std::filesystem::path& file);
  // A designed level has 3 to 5 stages, as the boards are made for; at most kMaxLevels are designed.
  static constexpr std::size_t kMinStages = 3, kMaxStages = 5, kMaxLevels = 1000;
  static LevelContinarSettings LoadLevels(const std::filesystem::path& file,
                                          const std::map<std::string, engine::Template, std::less<>>& boards);

  MaterialNames MaterialNameSet() const;
  // The level rules fed with this content.
  LevelBuilder MakeLevelBuilder() const;
};

}  // namespace content
