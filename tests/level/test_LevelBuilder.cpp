// Which boards make a level: designed levels, generated recipes, board spacing, pick-ups on the
// reward markers and the opponent's looks; and the holder that keeps the boards.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "level/LevelBuilder.h"
#include "level/LevelHolder.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace {

// A board named `name`: the markers' container first, then reward markers at the given x
// offsets, then, when `endsWithReward` is false, one plain prop at the end.
engine::Template Board(const std::string& name, std::vector<float> rewards, bool endsWithReward) {
  // The lambda runs when the template is instantiated, after Board has returned, so it keeps its
  // own copies of the arguments. Child order matters to the tests: the container is child 0,
  // rewards start at child 1, and the prop, when present, comes last.
  return {name, [rewards, endsWithReward](engine::GameObject& root) {
            auto& w = root.world();
            engine::GameObject* markers = w.CreateObject("Markers", &root.transform());
            // These four hang one level below the root, so a walk over a board's direct children,
            // as in CountTagged, does not meet them.
            for (const char* tag : {"BallPostionPlayer", "BallPostionAi", "GoalPostion", "Goal"})
              w.CreateObject(tag, &markers->transform())->SetTag(tag);
            for (float x : rewards) {
              engine::GameObject* m = w.CreateObject("Reward", &root.transform());
              m->SetTag("RewardPostion");
              m->transform().SetLocalPosition({x, 0.5f, 3});
            }
            if (!endsWithReward) w.CreateObject("Prop", &root.transform());
          }};
}

// The tag doubles as the template's name and goes on the root itself, which is how a placed
// pick-up is recognised later. Only the pointer is captured, so the text must outlive the
// template; string literals do.
engine::Template Pickup(const char* tag) {
  return {tag, [tag](engine::GameObject& root) { root.SetTag(tag); }};
}

// Each name becomes a stage of its own, so {"A", "B"} gives a level of two stages with a single
// board name in each.
MetaData::SpecialClasses::LevelData Designed(std::vector<std::string> boards) {
  MetaData::SpecialClasses::LevelData d;
  for (auto& b : boards) d.stages.push_back({b});
  return d;
}

// Members are destroyed in reverse order, so the builder and the world go before the store. The
// destructor body runs ahead of that and unsets the current store while it still exists.
struct BuilderFixture : ::testing::Test {
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  LevelHolder* holder = nullptr;
  LevelBuilder builder;

  BuilderFixture() {
    engine::PrefsStore::SetCurrent(store.get());
    engine::Random::Global().Seed(7);
    world.Build([&] { holder = world.CreateObject("Holder")->AddComponent<LevelHolder>(); });
    // C = 3; the last designed level (2) is never drawn into a recipe.
    builder.levels.LevelsContainer = {{Designed({"A", "B"})}, {Designed({"C", "D", "E"})}, {Designed({"Z"})}};
    // Without reward markers these boards offer no place for a pick-up; the pick-up tests replace
    // A and B with boards that do.
    for (const char* n : {"A", "B", "C", "D", "E", "Z"}) builder.boards[n] = Board(n, {}, false);
    builder.keyTemplate = Pickup("Key");
    builder.goldTemplate = Pickup("Gold");
    builder.aiBallCount = 4;
  }
  ~BuilderFixture() override { engine::PrefsStore::SetCurrent(nullptr); }

  // A handle whose object is gone shows up as "<gone>", so a comparison fails with a readable list
  // instead of dereferencing it.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& b : holder->StagesList) out.push_back(b ? b->name() : "<gone>");
    return out;
  }
  int CountTagged(const char* tag) const {
    int n = 0;
    // CompareTag's result is added as 0 or 1. Pick-ups are expected directly under the board's
    // root, so deeper levels are not searched.
    for (const auto& b : holder->StagesList)
      for (engine::Transform* c : b->transform().children()) n += c->gameObject().CompareTag(tag);
    return n;
  }
};

TEST_F(BuilderFixture, LevelsPickTheirBoards) {
  // A recipe is a stage count followed by a designed level and a board index for each stage.
  // "2/1/0/0/1" reads as 2 stages: level 1 board 0 (C), then level 0 board 1 (B). The single stage
  // of Level1 is level 2 board 0 (Z), which a stored recipe may name although a drawn one does
  // not.
  store->SetString("Level0", "2/1/0/0/1");
  store->SetString("Level1", "1/2/0");
  struct Case {
    int level;
    std::vector<std::string> boards;
  };
  // From 3 up, a level plays recipe (level - 3) % 1000: 4 gives 1, 1003 gives 0, and 2004 gives
  // 2001 % 1000 = 1.
  const Case cases[] = {{0, {"A", "B"}},    {1, {"C", "D", "E"}}, {2, {"Z"}}, {3, {"C", "B"}},  // C: recipe 0
                        {4, {"Z"}},                                                             // recipe 1
                        {1003, {"C", "B"}},  // C + 1000: recipe 0 again
                        {2004, {"Z"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The same holder serves every case, so matching names also show that the previous level's
    // boards have left the list.
    builder.Build(c.level, *holder);
    EXPECT_EQ(Names(), c.boards);
    for (std::size_t i = 0; i < holder->StagesList.size(); ++i) {
      engine::Transform& t = holder->StagesList[i]->transform();
      EXPECT_EQ(t.position(), (engine::Vector3{0, 0, 18.0f * i}));
      EXPECT_EQ(t.rotation(), engine::Quaternion::Identity());
      EXPECT_EQ(t.parent(), &holder->transform());
    }
  }
}

TEST_F(BuilderFixture, ABrokenRecipeIsDrawnAgainAndStored) {
  // More than 50 stages is damage too, however well formed: drawn recipes have 3.
  std::string tooLong = "51";
  // The 51 pairs agree with the count of 51, so nothing but the limit can reject this recipe.
  for (int i = 0; i < 51; ++i) tooLong += "/0/0";
  const std::string longNoise = "1/0/0" + std::string(100000, '/');
  // Besides a missing and an empty value, the rows hold too few pairs, a non-number, half a pair,
  // a level and a board that do not exist, no stages, a trailing slash and a negative index. The
  // last two entries point into the strings above, which must outlive the array.
  const char* broken[] = {nullptr, "",  "3/0/0",  "x/0/0",      "1/2",           "1/9/0",
                          "1/0/5", "0", "1/0/0/", "2/0/0/1/-1", tooLong.c_str(), longNoise.c_str()};
  for (const char* text : broken) {
    SCOPED_TRACE(text ? std::string(text).substr(0, 40) : "<missing>");
    if (text)
      store->SetString("Level5", text);
    else
      store->DeleteKey("Level5");
    engine::Log::SetCapture(true);
    // Lines from earlier rounds are dropped, so a warning found below belongs to this Build.
    engine::Log::ClearCapture();
    builder.Build(3 + 5, *holder);
    bool warned = false;
    for (const auto& line : engine::Log::Captured())
      warned |= line.level == engine::LogLevel::Warning && line.text.find("Level5") != std::string::npos;
    engine::Log::SetCapture(false);
    EXPECT_TRUE(warned);

    const std::string stored = store->GetString("Level5");
    ASSERT_EQ(holder->StagesList.size(), 3u) << stored;
    // The stored recipe is the one played, and playing it again gives the same boards.
    const auto first = Names();
    builder.Build(3 + 5, *holder);
    EXPECT_EQ(Names(), first);
    EXPECT_EQ(store->GetString("Level5"), stored);
  }
}

// Fifty is the largest count accepted, one below the 51 rejected above. The unchanged string shows
// that nothing was redrawn, and the same board, A, may fill all the stages.
TEST_F(BuilderFixture, ARecipeOfFiftyStagesIsPlayed) {
  std::string recipe = "50";
  for (int i = 0; i < 50; ++i) recipe += "/0/0";
  store->SetString("Level5", recipe);
  builder.Build(3 + 5, *holder);
  EXPECT_EQ(holder->StagesList.size(), 50u);
  EXPECT_EQ(store->GetString("Level5"), recipe);
}

TEST_F(BuilderFixture, WrittenRecipesHaveThreeStagesAndNeverTheLastDesignedLevel) {
  builder.WriteRecipes();
  std::set<int> levelsDrawn;
  for (int k = 0; k < 1000; ++k) {
    const std::string recipe = store->GetString("Level" + std::to_string(k));
    std::vector<int> n;
    std::size_t at = 0;
    // When no slash is left, the minimum yields the end of the string and `at` moves one past it,
    // which ends the loop: "3/0/1" is read at 0, 2 and 4, then 6 stops it. An empty field makes
    // stoi throw and so fails the test.
    while (at <= recipe.size()) {
      const std::size_t slash = std::min(recipe.find('/', at), recipe.size());
      n.push_back(std::stoi(recipe.substr(at, slash - at)));
      at = slash + 1;
    }
    // One count and three pairs make 1 + 3 * 2 = 7 numbers; the pair of stage i sits at 1 + 2i and
    // 2 + 2i.
    ASSERT_EQ(n.size(), 7u) << recipe;
    EXPECT_EQ(n[0], 3);
    for (int i = 0; i < 3; ++i) {
      const int a = n[1 + 2 * i], b = n[2 + 2 * i];
      ASSERT_TRUE(a == 0 || a == 1) << recipe;
      EXPECT_GE(b, 0);
      EXPECT_LT(b, a == 0 ? 2 : 3) << recipe;
      // Packs the pair into one number. Board indexes stay below 10, so pairs cannot collide: the
      // possible values are 0, 1, 10, 11 and 12.
      levelsDrawn.insert(a * 10 + b);
    }
  }
  EXPECT_EQ(levelsDrawn.size(), 5u);  // every board of levels 0 and 1 comes up
  EXPECT_FALSE(store->HasKey("Level1000"));
}

TEST_F(BuilderFixture, AtMostOneKeyAndOneWheneverABoardEndsWithAReward) {
  struct Case {
    const char* name;
    bool lastEndsWithReward;
  };
  for (const Case& c : {Case{"a board ends with a reward", true}, Case{"no board ends with one", false}}) {
    // Level 0 plays A and then B. A closes with a prop in both cases, so B alone decides whether
    // some board ends with a reward.
    builder.boards["A"] = Board("A", {-2, 2}, false);
    builder.boards["B"] = Board("B", {1, -1, 3}, c.lastEndsWithReward);
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      engine::Random::Global().Seed(seed);
      builder.Build(0, *holder);
      const int keys = CountTagged("Key");
      EXPECT_LE(keys, 1);
      // Only a closing reward marker guarantees the key; without one, a level may end up with
      // none, which the upper bound above allows.
      if (c.lastEndsWithReward) {
        EXPECT_EQ(keys, 1);
      }
    }
  }
}

TEST_F(BuilderFixture, PickupsStandOnTheirMarkersAsChildrenOfTheBoard) {
  struct Case {
    float keyRate, goldRate;
    int keys, gold;
  };
  // Board A has two markers, B ends with one: rates of 0 leave the key for B's last marker.
  const Case cases[] = {{0, 0, 1, 0}, {0, 1, 1, 2}, {1, 1, 1, 2}, {1, 0, 1, 0}};
  // There are three markers in all. A gold rate of 1 fills whatever the key leaves, hence two
  // gold, and even a key rate of 1 yields a single key.
  builder.boards["A"] = Board("A", {-2, 2}, false);
  builder.boards["B"] = Board("B", {4}, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keyRate) + " / " + std::to_string(c.goldRate));
    builder.KeyShowImpressionRate = c.keyRate;
    builder.GoldShowImpressionRate = c.goldRate;
    builder.Build(0, *holder);
    EXPECT_EQ(CountTagged("Key"), c.keys);
    EXPECT_EQ(CountTagged("Gold"), c.gold);
    for (const auto& board : holder->StagesList) {
      std::vector<engine::Vector3> markers, pickups;
      for (engine::Transform* child : board->transform().children()) {
        if (child->gameObject().CompareTag("RewardPostion")) markers.push_back(child->position());
        if (child->gameObject().CompareTag("Key") || child->gameObject().CompareTag("Gold")) {
          pickups.push_back(child->position());
          EXPECT_EQ(child->rotation(), engine::Quaternion::Identity());
        }
      }
      // Both lists hold world positions and are compared without tolerance, so a pick-up must
      // stand exactly on a marker of its own board.
      for (const auto& p : pickups) EXPECT_NE(std::find(markers.begin(), markers.end(), p), markers.end());
    }
  }
  // With no key drawn early, the key lands on the last child of B.
  builder.KeyShowImpressionRate = 0;
  builder.Build(0, *holder);
  const auto& b = holder->StagesList[1]->transform();
  // The gold rate is still 0 from the last case, so B holds its container, its marker and the key
  // as children 0, 1 and 2. The marker stays when its pick-up is placed.
  engine::Transform* key = b.GetChild(b.childCount() - 1);
  EXPECT_TRUE(key->gameObject().CompareTag("Key"));
  EXPECT_EQ(key->position(), b.GetChild(1)->position());
}

TEST_F(BuilderFixture, TheOpponentsLooksAreDrawnAndStored) {
  std::set<int> skins, balls;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::Global().Seed(seed);
    // Emptying the store for each seed makes HasKey prove that this Build wrote both values. Level
    // 1 is a designed one, so it needs no stored recipe.
    store->DeleteAll();
    builder.Build(1, *holder);
    ASSERT_TRUE(store->HasKey("AiCurrentSkin"));
    ASSERT_TRUE(store->HasKey("AiCurrentBall"));
    const int skin = store->GetInt("AiCurrentSkin", -1), ball = store->GetInt("AiCurrentBall", -1);
    EXPECT_GE(skin, 0);
    EXPECT_LT(skin, 36);
    EXPECT_GE(ball, 0);
    EXPECT_LT(ball, 4);
    skins.insert(skin);
    balls.insert(ball);
  }
  // Forty draws cannot be relied on to cover 36 skins, so a loose bound is used there; the four
  // balls, as many as aiBallCount, should all come up.
  EXPECT_GT(skins.size(), 5u);
  EXPECT_EQ(balls.size(), 4u);
}

TEST_F(BuilderFixture, ABoardNotLoadedIsSkippedWithAMessage) {
  builder.levels.LevelsContainer[0] = {Designed({"A", "Missing", "B"})};
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  builder.Build(0, *holder);
  bool named = false;
  for (const auto& line : engine::Log::Captured()) named |= line.text.find("\"Missing\"") != std::string::npos;
  engine::Log::SetCapture(false);
  EXPECT_TRUE(named);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  // The position follows the index in the list, not in the designed level: B is the third stage
  // but stands at 18, leaving no gap.
  EXPECT_EQ(holder->StagesList[1]->transform().position(), (engine::Vector3{0, 0, 18}));
}

TEST(LevelHolder, TheFirstHolderSurvivesSceneLoadsAndASecondRemovesItself) {
  engine::World world;
  // This scene creates no holder of its own, so the instance found after the load can only be the
  // one that survived.
  world.RegisterScene("InGame", [](engine::World& w) { w.CreateObject("Scenery"); });
  LevelHolder* first = nullptr;
  world.Build([&] { first = world.CreateObject("Holder")->AddComponent<LevelHolder>(); });
  engine::GameObject* board = world.CreateObject("Board");
  first->AddStage(board);
  engine::Handle<engine::GameObject> boardHandle = board;

  LevelHolder* second = nullptr;
  world.Build([&] { second = world.CreateObject("Holder2")->AddComponent<LevelHolder>(); });
  // The handle is taken before the frame because the raw pointer is of no use once the object is
  // gone, whereas the handle turns empty.
  engine::Handle<engine::GameObject> secondObject = &second->gameObject();
  world.Frame();
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(LevelHolder::instance, first);

  world.LoadScene("InGame");
  world.Frame();
  ASSERT_TRUE(boardHandle);
  EXPECT_EQ(LevelHolder::instance, first);
  ASSERT_EQ(first->StagesList.size(), 1u);

  first->ClearList();
  EXPECT_TRUE(first->StagesList.empty());
  // No frame has run since ClearList, so the board still resolves through its handle and is only
  // marked for destruction, while the list is already empty.
  EXPECT_TRUE(boardHandle->IsDestroying());
}

}  // namespace
