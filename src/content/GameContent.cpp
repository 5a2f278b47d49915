/*
 * Loads the game's designed data from the JSON files of one directory and refuses data that breaks
 * the rules the level code depends on. Each loader wraps its file in File, reads it through
 * AssetReader and throws AssetError at the first fault. Load runs them in order of need: the
 * material names come first, because boards and templates are loaded with them, then the boards,
 * which the levels refer to by name. Shared keeps one loaded copy for the whole program, and
 * MakeLevelBuilder passes on the parts that building a level needs.
 */
#include "content/GameContent.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/MetaData.h"
#include "engine/GameObject.h"
#include "level/BoardMarkers.h"
#include "system/Resources.h"

namespace content {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace limits = content::limits;

// A flight longer than this is no shot; the level checker flies each one a frame at a time.
constexpr Range kShotTime{0, 10, true};
// How far a drag can push the control points sideways (world units).
constexpr Range kBendDistance{0, limits::kMaxSize};
// The camera's glide rate (per second).
constexpr Range kFollowSpeed{0, 1000, true};
// The opponent's bend search steps from 0 to 1.2 each way: a step this small is still 2,400
// curves in one frame, and a smaller one would make the search (and the game) hang.
constexpr Range kSearchStep{0.001f, 1.2f};
// An opponent that waits ten minutes has stopped playing.
constexpr float kMaxWaitTime = 600;
// Noise on the opponent's bend, in its drag units (the whole search spans -1.2 to 1.2).
constexpr Range kShotNoise{0, 10};
// Gold for one draw in the menu shop; far below what the economy's arithmetic holds.
constexpr int kMaxPrice = 1'000'000;

// How a ball's colour is laid on it; the renderer knows these.
constexpr std::array<std::string_view, 6> kPatterns = {"plain", "stripes", "dots", "checks", "stars", "swirl"};

// Keeps a document together with the reader on its root. `json` must stay declared before
// `reader`, which points at it. Copying is deleted, and with it the implicit move, since a copied
// reader would still point into the old object. Readers taken from it must not outlive it.
struct File {
  Json json;
  AssetReader reader;
  explicit File(const fs::path& path) : json(AssetReader::ReadFile(path, path.string())), reader(json, path.string()) {}
  File(const File&) = delete;
};

// The item ids of one kind, in catalog order: "ball1".."ball42" or "skin1".."skin36".
std::vector<std::string> ItemIds(bool balls) {
  std::vector<std::string> ids;
  // Walks the enum by number with both ends included, so the enumerators of a kind must stay
  // consecutive and each must have a name: ToName's result is dereferenced unchecked.
  const int first = balls ? static_cast<int>(MetaData::TypeItem::ball1) : static_cast<int>(MetaData::TypeItem::skin1);
  const int last = balls ? static_cast<int>(MetaData::TypeItem::ball42) : static_cast<int>(MetaData::TypeItem::skin36);
  for (int v = first; v <= last; ++v) ids.emplace_back(*MetaData::ToName(static_cast<MetaData::TypeItem>(v)));
  return ids;
}

// Looks only for missing ids; an entry whose id is no catalog item passes.
void CheckEveryItemListed(const AssetReader& section, bool balls) {
  for (const std::string& id : ItemIds(balls))
    if (!section.Has(id))
      section.Fail("no entry for " + id + " (every " + (balls ? "ball" : "character") + " item needs one)");
}

// The markers' container and the goal are what the level reads of a board; a board without
// them would leave a stage with no start or no goal.
void CheckBoardShape(const AssetReader& board) {
  const AssetReader childrenField = board.Field("children");
  const auto children = childrenField.Elements();
  if (children.size() <= static_cast<std::size_t>(kMarkersChild))
    childrenField.Fail("a board needs the markers' container as its first child");
  const AssetReader markersField = children[static_cast<std::size_t>(kMarkersChild)].Field("children");
  const auto markers = markersField.Elements();
  for (std::string_view tag : kMarkerTags) {
    // Holds pointers into `markers`, which stays unchanged for the rest of the function.
    // Collecting all matches, not just the first, lets a duplicate be reported at its own place in
    // the file.
    std::vector<const AssetReader*> tagged;
    for (const AssetReader& m : markers)
      if (m.String("tag", std::string(engine::GameObject::UntaggedTag)) == tag) tagged.push_back(&m);
    if (tagged.empty())
      markersField.Fail("no child tagged \"" + std::string(tag) +
                        "\" (the first child holds one each of BallPostionPlayer, "
                        "BallPostionAi, GoalPostion and Goal)");
    if (tagged.size() > 1) tagged[1]->Fail("a second child tagged \"" + std::string(tag) + "\"");
    // Only the goal marker has a rule about its own children; an absent list and one with fewer
    // than two entries fail alike.
    if (tag == MetaData::Strings::Tags::GoalTag) {
      const auto effects = tagged[0]->OptionalField("children");
      if (!effects || effects->Elements().size() < 2)
        tagged[0]->Fail("the goal needs its two goal-effect objects as its first children");
    }
  }
}

// The position is required, while a missing rotation means zero angles. `known` has to name every
// field the object may hold, so a caller whose object carries more than a pose, like the camera,
// passes its own longer list.
Pose ReadPose(const AssetReader& r, std::initializer_list<std::string_view> known = {"position", "rotation"}) {
  r.ExpectObject(known);
  return {r.Field("position").Vector3(limits::kCoordinate), r.Vector3("rotation", {}, limits::kAngle)};
}

float Rate(const AssetReader& r, std::string_view key, float fallback) {
  const float v = r.Float(key, fallback);
  // Field(key) finds the value only if the file has it, so a fallback outside 0 to 1 would be
  // reported as a missing field. Keep the defaults in range.
  if (v < 0 || v > 1) r.Field(key).Fail("must be between 0 and 1");
  return v;
}

// A bend sensitivity: 0 would leave the ball straight whatever the drag, 1 or more bends it
// further than the drag asks.
float Sensitivity(const AssetReader& r, std::string_view key, float fallback) {
  const float v = r.Float(key, fallback);
  // Both ends are refused, which Range cannot express: its maximum is always allowed. As in Rate,
  // the fallback must itself lie within the bounds.
  if (!(v > 0 && v < 1)) r.Field(key).Fail("must be above 0 and below 1");
  return v;
}

LevelSceneValues LoadScene(const fs::path& path) {
  File f(path);
  const AssetReader& r = f.reader;
  r.ExpectObject({"skinOffset", "FirstPostion", "SecondPostion", "CameraLastPostion", "camera", "player", "opponent",
                  "pickups", "level"});
  // Starts out with the struct's own defaults, and each optional field below passes the current
  // member as its fallback, so a field left out of the file keeps its default. The sections
  // themselves are required.
  LevelSceneValues v;
  v.skinOffset = r.Field("skinOffset").Vector3(limits::kCoordinate);
  v.FirstPostion = ReadPose(r.Field("FirstPostion"));
  v.SecondPostion = ReadPose(r.Field("SecondPostion"));
  v.CameraLastPostion = ReadPose(r.Field("CameraLastPostion"));

  const AssetReader camera = r.Field("camera");
  // The longer list lets followSpeed and offset through ReadPose's strict check; they are read
  // just below.
  v.camera = ReadPose(camera, {"position", "rotation", "followSpeed", "offset"});
  v.followSpeed = camera.Float("followSpeed", v.followSpeed, kFollowSpeed);
  v.followOffset = camera.Vector3("offset", v.followOffset, limits::kCoordinate);

  const AssetReader player = r.Field("player");
  player.ExpectObject({"shotTime", "MidPointsMaxDistance", "LastPointsMaxDistance", "Sens", "pointsCount"});
  v.shotTime = player.Float("shotTime", v.shotTime, kShotTime);
  v.MidPointsMaxDistance = player.Float("MidPointsMaxDistance", v.MidPointsMaxDistance, kBendDistance);
  v.LastPointsMaxDistance = player.Float("LastPointsMaxDistance", v.LastPointsMaxDistance, kBendDistance);
  v.Sens = Sensitivity(player, "Sens", v.Sens);
  // Each point is drawn and checked every frame of a drag.
  v.pointsCount = player.Int("pointsCount", v.pointsCount, 2, 1000);

  const AssetReader ai = r.Field("opponent");
  ai.ExpectObject({"shotTime", "MidPointsMaxDistance", "LastPointsMaxDistance", "Sens", "LoopRoadAddition"});
  v.aiShotTime = ai.Float("shotTime", v.aiShotTime, kShotTime);
  v.aiMidPointsMaxDistance = ai.Float("MidPointsMaxDistance", v.aiMidPointsMaxDistance, kBendDistance);
  v.aiLastPointsMaxDistance = ai.Float("LastPointsMaxDistance", v.aiLastPointsMaxDistance, kBendDistance);
  v.aiSens = Sensitivity(ai, "Sens", v.aiSens);
  v.LoopRoadAddition = ai.Float("LoopRoadAddition", v.LoopRoadAddition, kSearchStep);

  const AssetReader pickups = r.Field("pickups");
  pickups.ExpectObject({"KeyShowImpressionRate", "GoldShowImpressionRate"});
  v.KeyShowImpressionRate = Rate(pickups, "KeyShowImpressionRate", v.KeyShowImpressionRate);
  v.GoldShowImpressionRate = Rate(pickups, "GoldShowImpressionRate", v.GoldShowImpressionRate);

  const AssetReader level = r.Field("level");
  level.ExpectObject({"AnimationTime", "nextGift"});
  v.AnimationTime = level.Float("AnimationTime", v.AnimationTime, limits::kDuration);
  v.nextGift = level.Int("nextGift", v.nextGift);
  // Only a negative number from the file should get here: with the field absent, Field would
  // complain that it is missing.
  if (v.nextGift < 0) level.Field("nextGift").Fail("must be 0 (no gift levels) or more");
  return v;
}

// A ball template made from the shared ball node: named and coloured after its material, owned
// by the player or the opponent.
engine::Template MakeBall(const AssetReader& ballNode, const std::string& material, const std::string& colourText,
                          bool player, const MaterialNames& names) {
  // Works on a copy, so the shared node stays as it was for the next ball.
  Json j = ballNode.json();
  j["name"] = material;
  j["mesh"]["material"] = material;
  j["components"]["BallManger"]["isPlayerBall"] = player;
  if (j["components"].contains("TrailRenderer") && !j["components"]["TrailRenderer"].contains("colour"))
    j["components"]["TrailRenderer"]["colour"] = colourText;
  // The material is added to the path, as in "ball(ball7)", so an error tells which variant failed
  // even though all of them come from one node. The reader points at the local `j`, so loading has
  // to finish before this returns.
  return NodeLoader::Load(AssetReader(j, ballNode.file(), ballNode.path() + "(" + material + ")"), &names);
}

void LoadTemplates(const fs::path& path, const fs::path& materialsPath, GameContent& c) {
  File f(path);
  const AssetReader& r = f.reader;
  r.ExpectObject({"ball", "character", "key", "gold"});
  // Needs c.materials filled already; otherwise the set is empty and no material name would be
  // known.
  const MaterialNames names = c.MaterialNameSet();

  const AssetReader ball = r.Field("ball");
  ball.ExpectObject({"name", "tag", "scale", "active", "collider", "mesh", "components", "children"});
  // MakeBall writes into mesh with operator[], which would quietly create a missing mesh holding
  // nothing but a material.
  if (!ball.Has("mesh")) ball.Fail("a ball needs a mesh (its material is the ball's item id)");
  const AssetReader manager = ball.Field("components").Field("BallManger");
  if (manager.Has("isPlayerBall"))
    manager.Field("isPlayerBall").Fail("set by the ball lists of materials.json, not here");

  // Read a second time because MakeBall needs the colour as the text in the file, while
  // c.materials holds it already converted.
  File materials(materialsPath);
  for (const char* section : {"balls", "opponentBalls"}) {
    const AssetReader list = materials.reader.Field(section);
    for (const std::string& id : list.Keys()) {
      // Taking element 0 without a size check relies on LoadMaterials having accepted this same
      // file first, where each ball entry must be a pair.
      const std::string colour = list.Field(id).Elements()[0].String();
      auto t = MakeBall(ball, id, colour, section == std::string_view("balls"), names);
      (section == std::string_view("balls") ? c.balls.PlayersBallsSkins : c.balls.AiBallsSkins).push_back(std::move(t));
    }
  }

  c.character = NodeLoader::Load(r.Field("character"), &names);
  // The component is looked for on the root node only; one placed on a child does not count.
  const AssetReader character = r.Field("character");
  if (!character.Has("components") || !character.Field("components").Has("SkinsManger"))
    character.Fail("the character needs a SkinsManger on its root");
  c.key = NodeLoader::Load(r.Field("key"), &names);
  c.gold = NodeLoader::Load(r.Field("gold"), &names);
  for (const char* name : {"key", "gold"}) {
    const std::string want(name == std::string_view("key") ? MetaData::Strings::Tags::KeyTag
                                                           : MetaData::Strings::Tags::GoldTag);
    // A pick-up with no tag counts as untagged and fails here too.
    const AssetReader p = r.Field(name);
    if (p.String("tag", std::string(engine::GameObject::UntaggedTag)) != want)
      p.Fail("a " + std::string(name) + " pick-up is tagged \"" + want + "\"");
    if (!p.Has("collider")) p.Fail("a pick-up needs a collider, or the ball can never touch it");
  }
}

}  // namespace

std::vector<Material> GameContent::LoadMaterials(const fs::path& path) {
  File f(path);
  const AssetReader& r = f.reader;
  r.ExpectObject({"balls", "opponentBalls", "characters", "scenery"});
  std::vector<Material> out;
  MaterialNames seen;
  auto add = [&](const AssetReader& at, Material m) {
    // One set serves all four sections, so a name used in "balls" cannot come back in "scenery".
    // Meshes refer to a material by name alone, which would otherwise be ambiguous.
    if (!seen.insert(m.name).second) at.Fail("material \"" + m.name + "\" is listed twice");
    out.push_back(std::move(m));
  };
  // Balls: "ball7": ["#RRGGBB", "pattern"].
  for (const char* section : {"balls", "opponentBalls"}) {
    const AssetReader list = r.Field(section);
    for (const std::string& id : list.Keys()) {
      const AssetReader entry = list.Field(id);
      // The pair is checked by count first, so that e[0] and e[1] below exist.
      const auto e = entry.Elements();
      if (e.size() != 2) entry.Fail("expected [\"#RRGGBB\", \"pattern\"]");
      const std::string pattern = e[1].String();
      if (std::find(kPatterns.begin(), kPatterns.end(), pattern) == kPatterns.end())
        e[1].Fail("unknown pattern \"" + pattern + "\" (plain, stripes, dots, checks, stars or swirl)");
      add(entry, {id, e[0].Colour(), pattern, section});
    }
  }
  // Opponent balls have no fixed list of ids to be checked against, unlike the balls and
  // characters below, so an empty section has to be caught here.
  if (r.Field("opponentBalls").Keys().empty()) r.Field("opponentBalls").Fail("the opponent needs at least one ball");
  // Characters and scenery: "skin3": "#RRGGBB".
  for (const char* section : {"characters", "scenery"}) {
    const AssetReader list = r.Field(section);
    // These materials have no pattern, so theirs is left empty; the section name becomes the
    // group, by which Load later picks out the characters.
    for (const std::string& id : list.Keys()) add(list.Field(id), {id, list.Field(id).Colour(), "", section});
  }
  CheckEveryItemListed(r.Field("balls"), true);
  CheckEveryItemListed(r.Field("characters"), false);
  return out;
}

engine::Template GameContent::LoadBoard(const fs::path& path, const MaterialNames* materials) {
  File f(path);
  engine::Template t = NodeLoader::Load(f.reader, materials);
  // Runs after NodeLoader, so a general fault in a node is reported before a missing marker.
  CheckBoardShape(f.reader);
  // Load files each board under its stem and the levels look it up by that key, so a different
  // name inside the file would leave one board with two names.
  if (t.name != path.stem().string())
    f.reader.Field("name").Fail("a board is named after its file (\"" + path.stem().string() + "\")");
  return t;
}

std::vector<AiSettings> GameContent::LoadAi(const fs::path& path) {
  File f(path);
  f.reader.ExpectObject({"AiSettings"});
  const AssetReader list = f.reader.Field("AiSettings");
  std::vector<AiSettings> out;
  for (const AssetReader& r : list.Elements()) {
    r.ExpectObject({"note", "waitTime", "MistakePercentageRate", "GoodShotPercentageRate", "ShotSensitivity"});
    // The note is not kept; reading it only makes sure it is a non-empty string.
    if (r.Has("note")) r.Field("note").String();
    AiSettings s;
    s.Data.waitTime = r.Field("waitTime").Float();
    // The opponent's ball stays stopped for 1 s after it is placed; a shorter wait makes its
    // first flight end at once, and it would never shoot again on that stage.
    if (s.Data.waitTime < 0.5f)
      r.Field("waitTime").Fail("must be at least 0.5 s, or the opponent can freeze on a stage");
    if (s.Data.waitTime > kMaxWaitTime) r.Field("waitTime").Fail(fmt::format("must be at most {} s", kMaxWaitTime));
    // Called just for the error it throws when the field is absent. Rate alone would take its
    // fallback of 0 and hide the omission.
    r.Field("MistakePercentageRate");  // required, with no default
    r.Field("GoodShotPercentageRate");
    s.Data.MistakePercentageRate = Rate(r, "MistakePercentageRate", 0);
    s.Data.GoodShotPercentageRate = Rate(r, "GoodShotPercentageRate", 0);
    s.Data.ShotSensitivity = r.Field("ShotSensitivity").Float(kShotNoise);
    out.push_back(s);
  }
  // The first record serves levels 0 to 4 and the others are drawn from level 5 on.
  if (out.size() < 2) list.Fail("needs at least two records: the first for levels 0 to 4, the others from level 5 on");
  return out;
}

LevelContinarSettings GameContent::LoadLevels(const fs::path& path,
                                              const std::map<std::string, engine::Template, std::less<>>& boards) {
  File f(path);
  f.reader.ExpectObject({"LevelsContainer"});
  const AssetReader list = f.reader.Field("LevelsContainer");
  // Counted before anything is read: the checker flies every stage of every level.
  if (list.json().is_array() && list.json().size() > kMaxLevels)
    list.Fail(fmt::format("{} levels; at most {} are designed", list.json().size(), kMaxLevels));
  LevelContinarSettings out;
  for (const AssetReader& entry : list.Elements()) {
    entry.ExpectObject({"note", "Level"});
    if (entry.Has("note")) entry.Field("note").String();
    const AssetReader level = entry.Field("Level");
    level.ExpectObject({"LevelId", "stages"});
    LevelSettings s;
    s.Level.LevelId = level.Field("LevelId").Int();
    // Compared with the number of entries accepted so far: the first must be 0, the third 2. A
    // gap, a repeat or a swapped pair therefore fails at the first entry out of place.
    if (s.Level.LevelId != static_cast<int>(out.LevelsContainer.size()))
      level.Field("LevelId").Fail("must be " + std::to_string(out.LevelsContainer.size()) +
                                  ", the entry's place in the list");
    const AssetReader stages = level.Field("stages");
    // The type is tested before the size, so a value that is no array gets this message as well,
    // without the count.
    if (!stages.json().is_array() || stages.json().size() < kMinStages || stages.json().size() > kMaxStages)
      stages.Fail(
          fmt::format("a level has {} to {} stages{}", kMinStages, kMaxStages,
                      stages.json().is_array() ? fmt::format(", not {}", stages.json().size()) : std::string()));
    for (const AssetReader& st : stages.Elements()) {
      st.ExpectObject({"Board"});
      const AssetReader board = st.Field("Board");
      MetaData::SpecialClasses::stage stage;
      stage.Board = board.String();
      // `boards` must be complete before the levels are read; an unknown name stops the load here
      // and not when the level is built.
      if (!boards.contains(stage.Board)) board.Fail("no board named \"" + stage.Board + "\" in boards/");
      s.Level.stages.push_back(stage);
    }
    out.LevelsContainer.push_back(std::move(s));
  }
  // Generated levels draw from every entry but the last, so there must be one to draw from.
  if (out.LevelsContainer.size() < 2) list.Fail("needs at least two levels");
  return out;
}

GameContent GameContent::Load(const fs::path& dir) {
  GameContent c;
  c.materials = LoadMaterials(dir / "materials.json");
  const MaterialNames names = c.MaterialNameSet();
  std::vector<fs::path> boardFiles;
  std::error_code ec;
  // With `ec` passed, a folder that cannot be opened gives an empty loop and not an exception; the
  // check after the loop then turns it into an AssetError.
  for (const auto& e : fs::directory_iterator(dir / "boards", ec))
    if (e.path().extension() == ".json") boardFiles.push_back(e.path());
  if (ec) throw AssetError((dir / "boards").string() + ": cannot list the boards: " + ec.message());
  // Directory order is unspecified. Sorting makes the same faulty board the first one reported on
  // every run; the map orders its keys by itself.
  std::sort(boardFiles.begin(), boardFiles.end());
  for (const fs::path& p : boardFiles) c.boards.emplace(p.stem().string(), LoadBoard(p, &names));
  c.levels = LoadLevels(dir / "levels.json", c.boards);
  c.ai = LoadAi(dir / "ai.json");
  // Must follow LoadMaterials, both for the names and for its check of the ball entries that are
  // read again there.
  LoadTemplates(dir / "templates.json", dir / "materials.json", c);
  // Keeps the order of the file, since `materials` was filled section by section in the order of
  // its keys.
  for (const Material& m : c.materials)
    if (m.group == "characters") c.skins.SkinsMaterials.push_back(m.name);
  c.scene = LoadScene(dir / "level_scene.json");
  c.menu = LoadMenu(dir / "menu_scene.json");
  return c;
}

MenuSceneValues GameContent::LoadMenu(const fs::path& file) {
  File f(file);
  const AssetReader& r = f.reader;
  r.ExpectObject({"SkinPrice", "BallPrice"});
  MenuSceneValues v;
  // At least 1, so a draw can never be free; an absent price keeps the struct's default.
  v.SkinPrice = r.Int("SkinPrice", v.SkinPrice, 1, kMaxPrice);
  v.BallPrice = r.Int("BallPrice", v.BallPrice, 1, kMaxPrice);
  return v;
}

// Loads on the first call only. An AssetError is remembered by its text and thrown anew on every
// later call, so correcting the files takes effect only after a restart. The returned reference
// stays valid until the program's static objects are destroyed.
const GameContent& GameContent::Shared() {
  static std::optional<GameContent> content;
  static std::optional<std::string> error;
  if (!content && !error) {
    try {
      content = Load(engine::Resources::AssetsDir());
    } catch (const AssetError& e) {
      error = e.what();
    }
  }
  if (error) throw AssetError(*error);
  return *content;
}

// Built anew on every call from the current `materials`, so callers looping over many files should
// take it once, as Load does for the boards.
MaterialNames GameContent::MaterialNameSet() const {
  MaterialNames names;
  for (const Material& m : materials) names.insert(m.name);
  return names;
}

LevelBuilder GameContent::MakeLevelBuilder() const {
  LevelBuilder b;
  b.levels = levels;
  b.boards = boards;
  b.keyTemplate = key;
  b.goldTemplate = gold;
  b.KeyShowImpressionRate = scene.KeyShowImpressionRate;
  b.GoldShowImpressionRate = scene.GoldShowImpressionRate;
  // Both counts come from the loaded lists, so adding a character or an opponent ball to the
  // assets needs no change here. For content made by Load neither is 0, as LoadMaterials refuses
  // such files.
  b.skinCount = static_cast<int>(skins.SkinsMaterials.size());
  b.aiBallCount = static_cast<int>(balls.AiBallsSkins.size());
  return b;
}

}  // namespace content
