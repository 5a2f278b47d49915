// The designer data: every shipped asset loads and holds what the level reads, and a damaged
// asset is refused with a message that names the file and the field.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "content/GameContent.h"
#include "core/MetaData.h"
#include "level/BallManger.h"
#include "level/ShotCurve.h"
#include "level/SkinsManger.h"
#include "engine/Collider.h"
#include "engine/MeshRenderer.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"
#include "engine/Physics.h"
#include "engine/PhysicsWorld.h"
#include "system/Resources.h"
#include "support/TempDir.h"
#include "engine/World.h"

using content::AssetError;
using content::GameContent;
using nlohmann::ordered_json;
using testing_support::TempDir;
using Tags = MetaData::Strings::Tags;

namespace {

// The assets are loaded on the first call and then shared by the tests in this process, so the
// reference stays valid to the end. It is const because a change made by one test would reach the
// others. If Load throws, the static stays unset and the next call tries again.
const GameContent& Shipped() {
  static const GameContent c = GameContent::Load(engine::Resources::AssetsDir());
  return c;
}

// Looks at direct children alone, not deeper, and gives the first match or null. Callers therefore
// have to pass the object that holds the markers, not the board's root, to find the ball and goal
// positions.
engine::GameObject* ChildTagged(engine::GameObject& parent, std::string_view tag) {
  for (engine::Transform* c : parent.transform().children())
    if (c->gameObject().CompareTag(tag)) return &c->gameObject();
  return nullptr;
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and a
// loader called next reads it whole. An existing file is replaced.
void Write(const std::filesystem::path& p, const ordered_json& j) { std::ofstream(p) << j.dump(2); }

// The ordered JSON type keeps the fields in file order, so a case changes the field it edits and
// leaves the rest as shipped. Text that does not parse throws here, which fails the test.
ordered_json ReadJson(const std::filesystem::path& p) { return ordered_json::parse(std::ifstream(p)); }

// Runs a load and turns its outcome into text to compare. An AssetError gives its message and a
// load that succeeds gives a fixed phrase, so a missing refusal shows up as a readable mismatch.
// Other exception types are not caught: they leave the function and fail the test.
std::string LoadError(const std::function<void()>& load) {
  try {
    load();
  } catch (const AssetError& e) {
    return e.what();
  }
  return "(loaded without complaint)";
}

}  // namespace

// Builds each shipped board in one world and checks the layout that the level depends on. The
// boards take turns, each removed before the next is built, and SCOPED_TRACE puts the board's name
// on a failure.
TEST(ShippedContent, EveryBoardBuildsWithItsMarkersAndGoal) {
  const GameContent& c = Shipped();
  ASSERT_GE(c.boards.size(), 12u);
  engine::World world;
  engine::PhysicsWorld physics;
  world.SetFixedStepper(&physics);
  for (const auto& [name, t] : c.boards) {
    SCOPED_TRACE(name);
    engine::GameObject* board = world.Instantiate(t, {0, 0, 0}, engine::Quaternion());
    ASSERT_GT(board->transform().childCount(), 0);
    // The markers hang under the root's first child, so the order of the root's children in the
    // asset matters.
    engine::GameObject& markers = board->transform().GetChild(0)->gameObject();
    engine::GameObject* player = ChildTagged(markers, Tags::BallPostionPlayerTag);
    engine::GameObject* ai = ChildTagged(markers, Tags::BallPostionAiTag);
    engine::GameObject* aim = ChildTagged(markers, Tags::GoalPostionTag);
    engine::GameObject* goal = ChildTagged(markers, Tags::GoalTag);
    // The four pointers are dereferenced below, so a missing marker has to end the test here.
    ASSERT_TRUE(player && ai && aim && goal);
    // Side by side at the near end, the player on the left; the goal at the far end.
    EXPECT_LT(player->transform().position().x, 0);
    EXPECT_GT(ai->transform().position().x, 0);
    EXPECT_FLOAT_EQ(player->transform().position().z, ai->transform().position().z);
    EXPECT_GT(aim->transform().position().z, player->transform().position().z + 10);
    ASSERT_GE(goal->transform().childCount(), 2);
    // The goal's first two children are its effects and must start switched off.
    for (int k = 0; k < 2; ++k) EXPECT_FALSE(goal->transform().GetChild(k)->gameObject().activeSelf());
    EXPECT_NE(goal->GetComponent<engine::Collider>(), nullptr) << "a goal the ball cannot touch never scores";
    // The search covers the whole world, not this board alone. A board left over from the previous
    // round would add its own three and make this 6.
    EXPECT_EQ(world.FindGameObjectsWithTag(Tags::GoalBoardTag).size(), 3u);
    EXPECT_NE(ChildTagged(*board, Tags::RewardPostionTag), nullptr);
    world.Destroy(board);
    // A frame runs after Destroy so that the old board is gone before the next round counts tags.
    world.Frame();
  }
}

// Checks the stage count of each level, then follows the resting shot of level 0, stage 0 through
// the physics world and looks at the tag of the first thing it meets.
TEST(ShippedContent, LevelsRampAndTheTutorialOpensWithAStraightShot) {
  const GameContent& c = Shipped();
  const auto& levels = c.levels.LevelsContainer;
  ASSERT_GE(levels.size(), 15u);
  for (const auto& l : levels) {
    EXPECT_GE(l.Level.stages.size(), 3u) << l.Level.LevelId;
    EXPECT_LE(l.Level.stages.size(), 5u) << l.Level.LevelId;
  }

  // The rest curve of the player's first shot meets the goal before anything that stops it.
  engine::World world;
  engine::PhysicsWorld physics;
  world.SetFixedStepper(&physics);
  engine::GameObject* board =
      world.Instantiate(c.boards.at(levels[0].Level.stages[0].Board), {0, 0, 0}, engine::Quaternion());
  world.Frame();
  engine::GameObject& markers = board->transform().GetChild(0)->gameObject();
  const engine::Vector3 start = ChildTagged(markers, Tags::BallPostionPlayerTag)->transform().position();
  const engine::Vector3 aim = ChildTagged(markers, Tags::GoalPostionTag)->transform().position();
  const engine::Vector3 dir = (aim - start).Normalized();
  // The aim is brought to the start's height before measuring, so d is the distance along the
  // ground, while dir keeps any difference in height. The control points then lie on dir at fixed
  // shares of d.
  const float d = (engine::Vector3{aim.x, start.y, aim.z} - start).Magnitude();
  const engine::Vector3 p2 = start + dir * (d * ShotCurve::kPoint2), p3 = start + dir * (d * ShotCurve::kPoint3),
                        p4 = start + dir * (d * ShotCurve::kPoint4);
  std::string firstHit;
  // The curve is walked as 40 straight pieces, from k/40 to (k+1)/40, so the last one ends at 1.
  // Each ray is as long as its piece, which keeps it from reporting something the curve has not
  // reached yet. If nothing is hit, firstHit stays empty and the comparison below fails.
  for (int k = 0; k < 40 && firstHit.empty(); ++k) {
    const engine::Vector3 a = ShotCurve::Point(start, p2, p3, p4, k / 40.0f),
                          b = ShotCurve::Point(start, p2, p3, p4, (k + 1) / 40.0f);
    engine::RaycastHit hit;
    if (physics.Raycast(a, b - a, hit, (b - a).Magnitude())) firstHit = hit.gameObject->tag();
  }
  EXPECT_EQ(firstHit, Tags::GoalTag);
}

TEST(ShippedContent, BallsCharactersAndOpponents) {
  const GameContent& c = Shipped();
  // The counts are exact because the ball names ball1 to ball42 and the materials skin1 to skin36
  // are checked against them. Adding an item to the assets means changing these numbers too.
  ASSERT_EQ(c.balls.PlayersBallsSkins.size(), 42u);
  ASSERT_GE(c.balls.AiBallsSkins.size(), 2u);
  ASSERT_EQ(c.skins.SkinsMaterials.size(), 36u);
  EXPECT_EQ(c.skins.SkinsMaterials.front(), "skin1");
  EXPECT_EQ(c.skins.SkinsMaterials.back(), "skin36");
  ASSERT_GE(c.ai.size(), 3u);

  engine::World world;
  engine::PhysicsWorld physics;
  world.SetFixedStepper(&physics);
  std::set<std::string> names;
  // Instantiates one ball template and checks the parts the level uses. A failed ASSERT leaves
  // this lambda and not the test, so the remaining templates are still checked.
  auto check = [&](const engine::Template& t, bool player) {
    SCOPED_TRACE(t.name);
    engine::GameObject* ball = world.Instantiate(t, {0, 0, 0}, engine::Quaternion());
    auto* manager = ball->GetComponent<BallManger>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->isPlayerBall, player);
    EXPECT_EQ(ball->tag(), Tags::BallTag);
    auto* body = ball->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // A ball starts with every axis frozen, so it stays where it is placed until other code
    // releases it.
    EXPECT_EQ(body->constraints(), engine::RigidbodyConstraints::FreezeAll);
    EXPECT_NE(ball->GetComponent<engine::SphereCollider>(), nullptr);
    EXPECT_NE(ball->GetComponent<engine::TrailRenderer>(), nullptr);
    ASSERT_NE(ball->GetComponent<engine::MeshRenderer>(), nullptr);
    // The material must carry the template's own name, which ties the ball's look to its entry in
    // the list.
    EXPECT_EQ(ball->GetComponent<engine::MeshRenderer>()->material, t.name);
    names.insert(ball->name());
  };
  for (const auto& t : c.balls.PlayersBallsSkins) check(t, true);
  for (const auto& t : c.balls.AiBallsSkins) check(t, false);
  // The set drops duplicates, so two templates sharing a name would leave a gap in the numbers
  // that shows up here.
  for (int k = 1; k <= 42; ++k) EXPECT_TRUE(names.contains("ball" + std::to_string(k))) << k;

  engine::GameObject* character = world.Instantiate(c.character, {0, 0, 0}, engine::Quaternion());
  auto* skins = character->GetComponent<SkinsManger>();
  ASSERT_NE(skins, nullptr);
  // These references are part of the character template, so an instance must have all three set
  // without further wiring.
  EXPECT_TRUE(skins->Canves && skins->animator && skins->SkinRenderer);
  EXPECT_EQ(world.Instantiate(c.key, {0, 0, 0}, engine::Quaternion())->tag(), Tags::KeyTag);
  EXPECT_EQ(world.Instantiate(c.gold, {0, 0, 0}, engine::Quaternion())->tag(), Tags::GoldTag);
}

// A good board with one fault each: the message names the file and the field.
TEST(BoardLoader, AMalformedBoardNamesFileAndField) {
  TempDir tmp;
  // The cases below address nodes by index, such as children[4].children[2], so they depend on the
  // node order and on some values in Slider.json. Changing that asset can mean changing the cases
  // as well.
  const ordered_json good = ReadJson(engine::Resources::AssetsDir() / "boards" / "Slider.json");
  const content::MaterialNames materials = Shipped().MaterialNameSet();
  // One fault per case: breakIt edits a copy of the good board in place, and field is the text
  // that must appear in the message.
  struct Case {
    const char* what;
    std::function<void(ordered_json&)> breakIt;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"unknown field", [](ordered_json& j) { j["children"][1]["colour"] = "red"; },
       "children[1].colour: unknown field"},
      {"wrong type", [](ordered_json& j) { j["children"][1]["position"] = "far"; },
       "children[1].position: expected [x, y, z]"},
      {"short vector",
       [](ordered_json& j) {
         // Two numbers where three are needed; the type is still an array, so the length has to be
         // checked as well.
         j["children"][1]["scale"] = {1, 2};
       },
       "children[1].scale: expected [x, y, z]"},
      {"unknown collider", [](ordered_json& j) { j["children"][1]["collider"]["type"] = "cone"; },
       "children[1].collider.type: unknown collider"},
      {"zero radius",
       [](ordered_json& j) {
         // Replaces the goal's collider. The radius limit leaves out 0 itself, not just negative
         // values.
         j["children"][0]["children"][3]["collider"] = {{"type", "sphere"}, {"radius", 0}};
       },
       "children[0].children[3].collider.radius: must be above 0"},
      {"unknown material", [](ordered_json& j) { j["children"][1]["mesh"]["material"] = "Lava"; },
       "children[1].mesh.material: unknown material"},
      {"unknown component",
       [](ordered_json& j) {
         j["children"][1]["components"] = {{"Spinner", ordered_json::object()}};
       },
       "children[1].components.Spinner: unknown component"},
      {"marker not in the template",
       [](ordered_json& j) {
         // Each child with components is changed, whichever index it has, and so the expected text
         // leaves out the child's path. The name has to belong to a node of the same template,
         // which "Nowhere" does not.
         for (auto& c : j["children"])
           if (c.contains("components")) c["components"]["MoveObstacle"]["Point1"] = "Nowhere";
       },
       "components.MoveObstacle.Point1: no node named \"Nowhere\""},
      {"bad obstacle type",
       [](ordered_json& j) {
         for (auto& c : j["children"])
           if (c.contains("components")) c["components"]["MoveObstacle"]["ObjectType"] = "Zigzag";
       },
       "components.MoveObstacle.ObjectType: unknown value \"Zigzag\""},
      {"no aim marker", [](ordered_json& j) { j["children"][0]["children"].erase(2); },
       "children[0].children: no child tagged \"GoalPostion\""},
      {"goal with one effect", [](ordered_json& j) { j["children"][0]["children"][3]["children"].erase(1); },
       "children[0].children[3]: the goal needs its two goal-effect objects"},
      {"two player markers", [](ordered_json& j) { j["children"][0]["children"][1]["tag"] = "BallPostionPlayer"; },
       "children[0].children[1]: a second child tagged \"BallPostionPlayer\""},
      {"placed root",
       [](ordered_json& j) {
         // The value is well within the position limits; what is refused is a position on the root
         // at all, since the place is given when the template is instantiated.
         j["position"] = {0, 0, 3};
       },
       "position: the root is placed"},
      {"text not a string",
       [](ordered_json& j) {
         j["children"][1]["components"] = {{"Text", {{"text", 5}}}};
       },
       "children[1].components.Text.text: expected a string"},
      // 65 levels of nodes are 129 of JSON: the reader refuses them before the loader sees them.
      {"nested too deep",
       [](ordered_json& j) {
         // children[1] is the second level; 63 more make 65.
         ordered_json* node = &j["children"][1];
         // Each level adds an object, and each step down adds the children array around it: 65
         // objects and 64 arrays make 129.
         for (int k = 0; k < 63; ++k) {
           (*node)["children"] = ordered_json::array({{{"name", "Deep" + std::to_string(k)}}});
           // Moves down to the node just added, so the next round nests inside it instead of
           // adding a sibling.
           node = &(*node)["children"][0];
         }
       },
       "nesting deeper than 128 levels"},
      // Numbers past what the world, the physics or the tweens can hold.
      {"far position",
       [](ordered_json& j) {
         // The message names the component too: index 2 is z.
         j["children"][8]["position"] = {0, 0, 1e29};
       },
       "children[8].position[2]: must be from -10000 to 10000"},
      {"far through its parents",
       [](ordered_json& j) {
         // Each value is within 10000 on its own, but the child's place adds to its parent's: 6000
         // + 6000 = 12000 from the origin.
         j["children"][4]["position"] = {0, 0, 6000};
         j["children"][4]["children"][2]["position"] = {0, 0, 6000};
       },
       "children[4].children[2].position: puts the object 12000 units from the template's origin, more than 10000"},
      {"far through a parent's scale",
       [](ordered_json& j) {
         // The parent's scale stretches the child's offset: 500 * 30 = 15000, and the remaining 15
         // comes from the parent's own place. Neither number is out of range by itself.
         j["children"][4]["scale"] = {1, 1, 500};
         j["children"][4]["children"][2]["position"] = {0, 0, 30};
       },
       "children[4].children[2].position: puts the object 15015 units"},
      {"huge scale",
       [](ordered_json& j) {
         j["children"][1]["scale"] = {6, 1e29, 18};
       },
       "children[1].scale[1]: must be from -1000 to 1000"},
      {"scales multiplied",
       [](ordered_json& j) {
         // The big factors sit on different axes, 100 on x and 20 on z, yet the result is 100 * 20
         // = 2000. The largest factor of each level counts, whatever its axis.
         j["children"][4]["scale"] = {100, 1, 1};
         j["children"][4]["children"][2]["scale"] = {1, 1, 20};
       },
       "children[4].children[2].scale: scales the object 2000 times with its parents' scales, more than 1000"},
      {"huge box",
       [](ordered_json& j) {
         j["children"][1]["collider"]["size"] = {1, 1e29, 1};
       },
       "children[1].collider.size[1]: must be above 0 and at most 1000"},
      {"box huge once scaled",
       [](ordered_json& j) {
         // A size of 60 is allowed, but this node's z scale of 18 makes the side 60 * 18 = 1080.
         j["children"][1]["collider"]["size"] = {1, 1, 60};
       },
       "children[1].collider.size: a side is 1080 units once scaled, more than 1000"},
      {"huge radius", [](ordered_json& j) { j["children"][4]["children"][0]["collider"]["radius"] = 1e29; },
       "children[4].children[0].collider.radius: must be above 0 and at most 1000"},
      {"height huge once scaled",
       [](ordered_json& j) {
         // The height is just under the limit until the y scale doubles it: 999 * 2 = 1998.
         j["children"][4]["children"][0]["scale"] = {0.2, 2, 0.2};
         j["children"][4]["children"][0]["collider"]["height"] = 999;
       },
       "children[4].children[0].collider.height: is 1998 units once scaled, more than 1000"},
      {"far collider centre",
       [](ordered_json& j) {
         // The centre is scaled like the size: 600 * 18 = 10800, and the node's own place adds the
         // last 9.
         j["children"][1]["collider"]["center"] = {0, 0, 600};
       },
       "children[1].collider.center: puts the collider 10809"},
      {"rotation past a turn",
       [](ordered_json& j) {
         j["children"][5]["rotation"] = {0, 1e29, 0};
       },
       "children[5].rotation[1]: must be from -360 to 360"},
      {"move time of nothing",
       [](ordered_json& j) { j["children"][5]["components"]["MoveObstacle"]["MoveTime"] = 1e-30; },
       "children[5].components.MoveObstacle.MoveTime: must be from 0.01 to 3600"},
      {"move time for ever", [](ordered_json& j) { j["children"][5]["components"]["MoveObstacle"]["MoveTime"] = 1e30; },
       "children[5].components.MoveObstacle.MoveTime: must be from 0.01 to 3600"},
      {"spin past any speed",
       [](ordered_json& j) {
         // Speeds may be negative, so the lower end of the range needs its own check.
         j["children"][5]["components"]["RotateObject"] = {{"MinSpeed", -1e29}};
       },
       "children[5].components.RotateObject.MinSpeed: must be from -36000 to 36000"},
      {"too many nodes",
       [](ordered_json& j) {
         // The limit covers the whole template, and nodes read earlier count towards it, so the
         // refusal falls on index 1988 and not 2000. A node added to Slider.json ahead of these
         // moves that index.
         for (int k = 0; k < 2000; ++k)
           j["children"][4]["children"].push_back({{"name", "Pebble" + std::to_string(k)}});
       },
       "children[4].children[1988]: more than 2000 nodes in one template"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so the faults do not pile up and the message can only
    // come from this one edit.
    ordered_json j = good;
    c.breakIt(j);
    const auto file = tmp / "Slider.json";
    Write(file, j);
    const std::string message = LoadError([&] { GameContent::LoadBoard(file, &materials); });
    // Searching backwards from position 0 can match at the very start alone, so this tests that
    // the message begins with the file's path.
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.field), std::string::npos) << message;
  }
  // Not JSON at all, or a number no double holds.
  std::ofstream(tmp / "Broken.json") << "{ \"name\": ";
  EXPECT_NE(LoadError([&] { GameContent::LoadBoard(tmp / "Broken.json", &materials); }).find("Broken.json"),
            std::string::npos);
  // Written as raw text because 1e400 is beyond the largest double, about 1.8e308, and so cannot
  // be put into a JSON number held in memory.
  std::ofstream(tmp / "Huge.json") << R"({ "name": "Huge", "scale": [1, 1e400, 1] })";
  EXPECT_EQ(LoadError([&] { GameContent::LoadBoard(tmp / "Huge.json", &materials); }),
            (tmp / "Huge.json").string() + ": scale[1]: number out of range");

  // 64 levels are still a board the loader takes.
  ordered_json deepest = good;
  // This node is level 2, so 62 more make 64. That is 64 objects and 63 arrays, 127 levels of
  // JSON, which the reader's limit of 128 lets through.
  ordered_json* node = &deepest["children"][1];
  for (int k = 0; k < 62; ++k) {
    (*node)["children"] = ordered_json::array({{{"name", "Deep" + std::to_string(k)}}});
    node = &(*node)["children"][0];
  }
  Write(tmp / "Slider.json", deepest);
  EXPECT_EQ(LoadError([&] { GameContent::LoadBoard(tmp / "Slider.json", &materials); }), "(loaded without complaint)");

  // The limits themselves are still in range: a part right at the edge of the world, a post
  // exactly 1000 high.
  ordered_json edge = good;
  // The upper limits for position and height and the lower one for MoveTime are inclusive, so
  // these three values together must load.
  edge["children"][8]["position"] = {0, 0, 10000};
  edge["children"][4]["children"][0]["collider"]["height"] = 1000;
  edge["children"][5]["components"]["MoveObstacle"]["MoveTime"] = 0.01;
  Write(tmp / "Slider.json", edge);
  EXPECT_EQ(LoadError([&] { GameContent::LoadBoard(tmp / "Slider.json", &materials); }), "(loaded without complaint)");
}

TEST(SceneLoader, SensitivitiesAndPointCountsMustBeInRange) {
  TempDir tmp;
  // GameContent::Load takes a whole asset directory, so the full set is copied and one file in the
  // copy is damaged. The shipped files stay untouched.
  std::filesystem::copy(engine::Resources::AssetsDir(), tmp.Path(), std::filesystem::copy_options::recursive);
  const auto file = tmp / "level_scene.json";
  const ordered_json good = ReadJson(file);
  // Sens is refused at both 0 and 1, so its range leaves out its ends, while pointsCount takes 2
  // and 1000 and is refused one step outside, at 1 and 1001.
  const std::vector<std::pair<std::function<void(ordered_json&)>, std::string>> cases = {
      {[](ordered_json& j) { j["player"]["Sens"] = 0; }, "player.Sens: must be above 0 and below 1"},
      {[](ordered_json& j) { j["player"]["Sens"] = 1; }, "player.Sens: must be above 0 and below 1"},
      {[](ordered_json& j) { j["opponent"]["Sens"] = 0; }, "opponent.Sens: must be above 0 and below 1"},
      {[](ordered_json& j) { j["player"]["pointsCount"] = 1; }, "player.pointsCount: must be from 2 to 1000"},
      {[](ordered_json& j) { j["player"]["pointsCount"] = 1001; }, "player.pointsCount: must be from 2 to 1000"},
      // Each would make the opponent's search or a flight never end.
      {[](ordered_json& j) { j["opponent"]["LoopRoadAddition"] = 1e-30; },
       "opponent.LoopRoadAddition: must be from 0.001 to 1.2"},
      {[](ordered_json& j) { j["opponent"]["shotTime"] = 1e30; }, "opponent.shotTime: must be above 0 and at most 10"},
      {[](ordered_json& j) { j["player"]["shotTime"] = 0; }, "player.shotTime: must be above 0 and at most 10"},
      {[](ordered_json& j) { j["player"]["MidPointsMaxDistance"] = 1e29; },
       "player.MidPointsMaxDistance: must be from 0 to 1000"},
      {[](ordered_json& j) {
         j["skinOffset"] = {0, 1e29, 0};
       },
       "skinOffset[1]: must be from -10000 to 10000"},
      {[](ordered_json& j) {
         j["camera"]["offset"] = {0, 0, -20000};
       },
       "camera.offset[2]: must be from -10000 to 10000"},
      {[](ordered_json& j) {
         j["CameraLastPostion"]["rotation"] = {720, 0, 0};
       },
       "CameraLastPostion.rotation[0]: must be from -360 to 360"},
      {[](ordered_json& j) { j["camera"]["followSpeed"] = 0; }, "camera.followSpeed: must be above 0 and at most 1000"},
      {[](ordered_json& j) { j["level"]["AnimationTime"] = 1e30; }, "level.AnimationTime: must be from 0.01 to 3600"},
  };
  for (const auto& [breakIt, field] : cases) {
    ordered_json j = good;
    breakIt(j);
    Write(file, j);
    const std::string message = LoadError([&] { GameContent::Load(tmp.Path()); });
    // The whole message is compared, unlike in the board cases, so nothing may follow the listed
    // text.
    EXPECT_EQ(message, file.string() + ": " + field);
  }
  // Values on or just inside the limits: 1000 points, a shotTime of 10 and a LoopRoadAddition of
  // 0.001 are the inclusive ends, and the two Sens values sit close to the excluded ones.
  ordered_json edge = good;
  edge["player"]["pointsCount"] = 1000;
  edge["player"]["Sens"] = 0.999;
  edge["opponent"]["Sens"] = 0.001;
  edge["opponent"]["LoopRoadAddition"] = 0.001;
  edge["opponent"]["shotTime"] = 10;
  Write(file, edge);
  // Called without LoadError, so a refusal fails the test by its exception. The count read back
  // shows that the edited file was the one loaded.
  EXPECT_EQ(GameContent::Load(tmp.Path()).scene.pointsCount, 1000);
}

TEST(AiLoader, RefusesRecordsThatWouldFreezeOrOutOfRangeRates) {
  TempDir tmp;
  const ordered_json good = ReadJson(engine::Resources::AssetsDir() / "ai.json");
  const auto file = tmp / "ai.json";
  // The unedited records go through first, so a refusal below is due to the edit and not to the
  // asset.
  Write(file, good);
  EXPECT_EQ(GameContent::LoadAi(file).size(), good["AiSettings"].size());

  // The case at index 3 needs ai.json to hold at least four records. With three, operator[] would
  // append a record holding nothing but waitTime, and the message could be a different one.
  const std::vector<std::pair<std::function<void(ordered_json&)>, std::string>> cases = {
      {[](ordered_json& j) { j["AiSettings"][1]["waitTime"] = 0.4; }, "AiSettings[1].waitTime: must be at least 0.5 s"},
      {[](ordered_json& j) { j["AiSettings"][0]["MistakePercentageRate"] = 1.5; },
       "AiSettings[0].MistakePercentageRate: must be between 0 and 1"},
      {[](ordered_json& j) { j["AiSettings"][2]["GoodShotPercentageRate"] = -0.1; },
       "AiSettings[2].GoodShotPercentageRate: must be between 0 and 1"},
      {[](ordered_json& j) { j["AiSettings"][0].erase("ShotSensitivity"); },
       "AiSettings[0].ShotSensitivity: missing field"},
      {[](ordered_json& j) { j["AiSettings"][0]["ShotSensitivity"] = 1e29; },
       "AiSettings[0].ShotSensitivity: must be from 0 to 10"},
      {[](ordered_json& j) { j["AiSettings"][3]["waitTime"] = 1e30; }, "AiSettings[3].waitTime: must be at most 600 s"},
      {[](ordered_json& j) { j["AiSettings"] = ordered_json::array({j["AiSettings"][0]}); },
       "AiSettings: needs at least two records"},
  };
  for (const auto& [breakIt, field] : cases) {
    ordered_json j = good;
    breakIt(j);
    Write(file, j);
    const std::string message = LoadError([&] { GameContent::LoadAi(file); });
    EXPECT_NE(message.find(file.string() + ": " + field), std::string::npos) << message;
  }
  // Exactly 0.5 s is enough.
  ordered_json edge = good;
  // 0.5 is exact in binary, so rounding cannot push it below the limit, and the comparison after
  // loading is exact as well.
  edge["AiSettings"][0]["waitTime"] = 0.5;
  Write(file, edge);
  EXPECT_FLOAT_EQ(GameContent::LoadAi(file)[0].Data.waitTime, 0.5f);
}

TEST(LevelsLoader, RefusesUnknownBoardsStageCountsOutOfRangeAndMisnumbering) {
  TempDir tmp;
  const ordered_json good = ReadJson(engine::Resources::AssetsDir() / "levels.json");
  const auto file = tmp / "levels.json";
  // Some cases lean on the shipped numbers: taking one stage from level 1 gives the expected 2
  // because that level has three.
  const std::vector<std::pair<std::function<void(ordered_json&)>, std::string>> cases = {
      {[](ordered_json& j) { j["LevelsContainer"][2]["Level"]["stages"][1]["Board"] = "Moon"; },
       "LevelsContainer[2].Level.stages[1].Board: no board named \"Moon\""},
      {[](ordered_json& j) { j["LevelsContainer"][4]["Level"]["stages"] = ordered_json::array(); },
       "LevelsContainer[4].Level.stages: a level has 3 to 5 stages, not 0"},
      {[](ordered_json& j) { j["LevelsContainer"][1]["Level"]["stages"].erase(0); },
       "LevelsContainer[1].Level.stages: a level has 3 to 5 stages, not 2"},
      {[](ordered_json& j) {
         // Padded with copies of a valid stage, so the count is the one thing wrong.
         auto& stages = j["LevelsContainer"][0]["Level"]["stages"];
         while (stages.size() < 9) stages.push_back(stages[0]);
       },
       "LevelsContainer[0].Level.stages: a level has 3 to 5 stages, not 9"},
      // Counted before a stage is read, so a huge list costs nothing past its parse.
      {[](ordered_json& j) {
         // The resize goes straight to the underlying array and fills it with nulls. None of them
         // is a valid stage, so a message about the count shows that it is checked before the
         // entries.
         j["LevelsContainer"][0]["Level"]["stages"] = ordered_json::array();
         j["LevelsContainer"][0]["Level"]["stages"].get_ref<ordered_json::array_t&>().resize(200000);
       },
       "LevelsContainer[0].Level.stages: a level has 3 to 5 stages, not 200000"},
      {[](ordered_json& j) { j["LevelsContainer"][0]["Level"]["stages"] = "Straight"; },
       "LevelsContainer[0].Level.stages: a level has 3 to 5 stages"},
      {[](ordered_json& j) {
         // Stops at 1001, one past the limit. The copies repeat the first level's LevelId, which
         // would be refused as misnumbered, so the total has to be checked before the ids, which
         // count from 0 like the list's own index.
         auto& list = j["LevelsContainer"];
         while (list.size() <= 1000) list.push_back(list[0]);
       },
       "LevelsContainer: 1001 levels; at most 1000 are designed"},
      {[](ordered_json& j) { j["LevelsContainer"][3]["Level"]["LevelId"] = 7; },
       "LevelsContainer[3].Level.LevelId: must be 3"},
  };
  for (const auto& [breakIt, field] : cases) {
    ordered_json j = good;
    breakIt(j);
    Write(file, j);
    // The shipped boards serve as the list of known names, so a stage naming one of them passes
    // and "Moon" does not.
    const std::string message = LoadError([&] { GameContent::LoadLevels(file, Shipped().boards); });
    EXPECT_NE(message.find(file.string() + ": " + field), std::string::npos) << message;
  }
}

TEST(MaterialsLoader, EveryItemNeedsAMaterial) {
  TempDir tmp;
  ordered_json j = ReadJson(engine::Resources::AssetsDir() / "materials.json");
  // One missing entry is enough to refuse the file, and the message has to name the ball as well
  // as the section it is missing from.
  j["balls"].erase("ball17");
  Write(tmp / "materials.json", j);
  const std::string message = LoadError([&] { GameContent::LoadMaterials(tmp / "materials.json"); });
  EXPECT_NE(message.find("materials.json: balls: no entry for ball17"), std::string::npos) << message;
}
