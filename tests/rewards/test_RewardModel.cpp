// The reward list asset and its track: what a malformed list is refused for, and the pass
// sequences in both modes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <vector>

#include "RewardFixture.h"
#include "system/PrefsStore.h"
#include "support/TempDir.h"

using nlohmann::ordered_json;
using rewardtest::Gold;
using rewardtest::RewardFixture;
using rewardtest::Thing;
using rewardtest::TwoChests;

namespace {

// Checks two halves of the reward list: reading it through VandrelRewardModel, and stepping the
// track through VandrelRewardController. Each refusal case breaks a sound two-chest list in one
// way, then expects a RewardModelError whose text names the file, the field and the reason. The
// loading tests write real files into temporary folders. The track cases call OnPassLevel on a
// fresh profile and read the outcome from the store keys and from counters hooked to the
// controller's notices, so within one case each expected row depends on the passes before it.
struct Refusal {
  const char* what;
  std::function<void(ordered_json&)> damage;
  const char* field;    // named in the message
  const char* because;  // part of the message
};

class ModelRefused : public testing::TestWithParam<Refusal> {};

TEST_P(ModelRefused, NamesTheFileAndTheField) {
  ordered_json model = TwoChests();
  GetParam().damage(model);
  try {
    VandrelRewardModel::FromJson(model, "resources/VandrelRewardModel.json", 3);
    // FAIL records the failure and returns instead of throwing, so the handler below sees just
    // what FromJson throws.
    FAIL() << "accepted: " << GetParam().what;
  } catch (const RewardModelError& e) {
    const std::string message = e.what();
    // Searching backwards from position 0 can match only at the start, so the path must lead the
    // message; the field and the reason may stand anywhere in it.
    EXPECT_EQ(message.rfind("resources/VandrelRewardModel.json: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().field), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().because), std::string::npos) << message;
  }
}

// Entries 0 to 2 are chest 1 and 3 to 5 are chest 2. A fault of a whole chest is reported at that
// chest's first entry, so the headline removed at reward[4] is expected at reward[3].Id. The
// misspelt field is added beside an intact Value, so only a check for unknown names can catch it.
// Setting reward[2] to 100 gives it the key 1_100, which reward[0] already has.
INSTANTIATE_TEST_SUITE_P(
    Faults, ModelRefused,
    testing::Values(
        Refusal{"a chest one slot short", [](ordered_json& m) { m["reward"].erase(2); }, "reward[0].Id",
                "chest 1 has 2 entries; the chest screen has 3 slots"},
        Refusal{"a chest one slot over", [](ordered_json& m) { m["reward"].push_back(Gold(2, 500)); }, "reward[3].Id",
                "chest 2 has 4 entries"},
        Refusal{"two headlines", [](ordered_json& m) { m["reward"][0] = Thing(1, "ball1", 9, true); }, "reward[0].Id",
                "2 headline entries"},
        Refusal{"no headline", [](ordered_json& m) { m["reward"][4]["isBest"] = false; }, "reward[3].Id",
                "0 headline entries"},
        Refusal{"an unknown item", [](ordered_json& m) { m["reward"][1]["VI"] = "skin99"; }, "reward[1].VI",
                "\"skin99\" is not an item type"},
        Refusal{"an item entry without its item", [](ordered_json& m) { m["reward"][1].erase("VI"); }, "reward[1].VI",
                "must name its item"},
        Refusal{"gold of nothing", [](ordered_json& m) { m["reward"][0]["Value"] = 0; }, "reward[0].Value",
                "more than 0 gold"},
        Refusal{"a misspelt field", [](ordered_json& m) { m["reward"][0]["Vaule"] = 3; }, "reward[0].Vaule",
                "unknown field"},
        Refusal{"a text for a number", [](ordered_json& m) { m["reward"][2]["Id"] = "1"; }, "reward[2].Id",
                "whole number"},
        Refusal{"two entries on one opened key", [](ordered_json& m) { m["reward"][2]["Value"] = 100; },
                "reward[2].Value", "already reward[0]"},
        Refusal{"no chest 1",
                [](ordered_json& m) {
                  // Chest 1 becomes chest 3 with its three entries and one headline intact, so the
                  // slot and headline rules still hold and only the absent Id 1 is left to refuse.
                  for (int k : {0, 1, 2}) m["reward"][k]["Id"] = 3;
                },
                "reward", "no chest with Id 1"},
        Refusal{"a track of no passes", [](ordered_json& m) { m["countLevel"] = 0; }, "countLevel", "at least 1"},
        Refusal{"no mode", [](ordered_json& m) { m.erase("isRandomReward"); }, "isRandomReward", "missing"},
        Refusal{"an empty list", [](ordered_json& m) { m["reward"] = ordered_json::array(); }, "reward", "non-empty"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      // Test names may hold only letters, digits and underscores, so "no chest 1" becomes
      // "no_chest_1". Two descriptions that differ only in punctuation would give the same name,
      // which gtest rejects.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(RewardModel, AWellFormedListKeepsItsOrderAndValues) {
  const VandrelRewardModel model = VandrelRewardModel::FromJson(TwoChests(3, true), "test.json", 3);
  EXPECT_EQ(model.countLevel, 3);
  EXPECT_TRUE(model.isRandomReward);
  ASSERT_EQ(model.reward.size(), 6u);
  EXPECT_EQ(model.reward[1]->VI, MetaData::TypeItem::skin5);
  EXPECT_TRUE(model.reward[1]->isBest);
  EXPECT_EQ(model.reward[3]->Value, 300);
  // The key joins Id and Value, so editing either in the list gives the entry another key, and an
  // opened mark saved under the old one no longer matches.
  EXPECT_EQ(model.reward[3]->OpenedKey(), "2_300");
}

TEST(RewardModel, SyntaxErrorsNameTheFile) {
  const std::string file = testing::TempDir() + "reward_model_bad.json";
  // The unnamed stream closes at the end of this statement, so the whole text is on disk before
  // LoadFile reads it.
  std::ofstream(file) << "{ \"countLevel\": 3,, }";
  try {
    VandrelRewardModel::LoadFile(file, 6);
    FAIL();
  } catch (const RewardModelError& e) {
    EXPECT_NE(std::string(e.what()).find(file + ": parse error"), std::string::npos) << e.what();
  }
}

// Load keeps the parsed list between scenes; what one screen marks must not reach the next, and a
// changed file must be read again.
TEST(RewardModel, LoadGivesFreshEntriesAndFollowsTheFile) {
  testing_support::TempDir assets;
  testing_support::ScopedEnv dir("BENDSHOT_ASSETS_DIR", assets.Path().c_str());
  std::filesystem::create_directories(assets / "resources");
  const auto write = [&](const ordered_json& model) {
    std::ofstream(assets / "resources" / "VandrelRewardModel.json") << model.dump();
  };
  write(TwoChests(3, false));
  auto first = VandrelRewardModel::Load(3);
  ASSERT_TRUE(first.has_value());
  // Marks the first result the way a screen would; the second Load must hand out separate entry
  // objects that show neither change.
  first->reward[0]->isOpen = true;
  first->reward[0]->Value = -1;
  const auto second = VandrelRewardModel::Load(3);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(first->reward[0].get(), second->reward[0].get());
  EXPECT_FALSE(second->reward[0]->isOpen);
  EXPECT_EQ(second->reward[0]->Value, TwoChests(3, false)["reward"][0]["Value"].get<int>());

  // Both the pass count and the mode change, and "true" is one character shorter than "false", so
  // the file differs in size as well as in content.
  write(TwoChests(7, true));  // another length on disk
  const auto changed = VandrelRewardModel::Load(3);
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->countLevel, 7);
  EXPECT_TRUE(changed->isRandomReward);

  std::ofstream(assets / "resources" / "VandrelRewardModel.json") << "{ \"countLevel\": 3,, }";
  EXPECT_THROW(VandrelRewardModel::Load(3), RewardModelError)
      << "a damaged file is refused, not the last good one served";
}

// --- the track ---

struct Pass {
  int fill;    // "CurrentFillAmount" after the pass; -1: absent
  int index;   // "CurrentIndexReward" after the pass; -1: absent
  bool ready;  // OnReadyToRewarded fired
  bool done;   // OnPassSuccessfull fired
};

// The name goes into the test name unchanged, so it must already be letters, digits or
// underscores.
struct TrackCase {
  const char* name;
  int countLevel;
  bool random;
  std::vector<Pass> passes;
};

class Track : public testing::TestWithParam<TrackCase> {};

TEST_P(Track, PassesStepAndPayAsDesigned) {
  const TrackCase& c = GetParam();
  RewardFixture f(TwoChests(c.countLevel, c.random));
  int ready = 0, done = 0, increased = 0;
  f.controller->OnReadyToRewarded.Add([&] { ++ready; });
  f.controller->OnPassSuccessfull.Add([&] { ++done; });
  f.controller->OnIncreaseFillAmount.Add([&] { ++increased; });
  int passes = 0;
  for (const Pass& p : c.passes) {
    // The counters run over the whole case, so the values before the pass are kept to tell whether
    // this very pass fired a notice.
    const int readyBefore = ready, doneBefore = done;
    f.controller->OnPassLevel();
    ++passes;
    SCOPED_TRACE("pass " + std::to_string(passes));
    EXPECT_EQ(f.store->HasKey("CurrentFillAmount") ? f.store->GetInt("CurrentFillAmount") : -1, p.fill);
    // In random mode the next index is drawn, so only its presence after a completed pass is
    // checked; the index numbers in the random rows are not compared.
    if (!c.random) {
      EXPECT_EQ(f.store->HasKey("CurrentIndexReward") ? f.store->GetInt("CurrentIndexReward") : -1, p.index);
    } else if (p.done) {
      EXPECT_TRUE(f.store->HasKey("CurrentIndexReward"));
    }
    EXPECT_EQ(ready - readyBefore, p.ready ? 1 : 0);
    EXPECT_EQ(done - doneBefore, p.done ? 1 : 0);
  }
  // The increase notice fires once for each pass, whether or not that pass completes the track.
  EXPECT_EQ(increased, passes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Track,
    testing::Values(
        // N = 1: every pass completes, nothing is ever counted.
        TrackCase{"OrderedOne", 1, false, {{-1, 1, true, true}, {-1, 2, true, true}, {-1, 3, true, true}}},
        // N = 3 in order: 1, 2, then the completing pass counts again; every second pass completes.
        TrackCase{"OrderedThree",
                  3,
                  false,
                  {{1, -1, false, false},
                   {2, -1, false, false},
                   {1, 1, false, true},
                   {2, 1, false, false},
                   {1, 2, false, true}}},
        TrackCase{"RandomOne", 1, true, {{-1, 0, true, true}, {-1, 0, true, true}}},
        // N = 3 at random: the count stays at 2 after the first completion, so every pass completes.
        TrackCase{"RandomThree",
                  3,
                  true,
                  {{1, -1, false, false}, {2, -1, false, false}, {2, 0, true, true}, {2, 0, true, true}}}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

// The list has six entries, so index 5 is the last and the step after it must give 0, not 6. A
// track of one pass makes the single call complete it.
TEST(Track, OrderedWrapsFromTheLastEntry) {
  RewardFixture f(TwoChests(1, false));
  f.store->SetInt("CurrentIndexReward", 5);
  f.controller->OnPassLevel();
  EXPECT_EQ(f.store->GetInt("CurrentIndexReward"), 0);
}

// The entry is paid at the index held before the step: the first pass pays entry 3 and moves to 4,
// the second pays entry 4. Gold staying at 300 shows that the item pass adds no gold.
TEST(Track, ACompletedTrackPaysTheEntryItFilledTowards) {
  RewardFixture f(TwoChests(1, false));
  f.store->SetInt("CurrentIndexReward", 3);  // 300 gold
  f.controller->OnPassLevel();
  EXPECT_EQ(f.Gold(), 300);
  f.controller->OnPassLevel();  // index 4: ball1
  EXPECT_TRUE(f.Player().IsOwned("ball1"));
  EXPECT_EQ(f.Gold(), 300);
}

TEST(Track, TheFirstPassStoresOneAndLeavesTheIndexAbsent) {
  RewardFixture f(TwoChests(4, false));
  f.controller->OnPassLevel();
  // The default of -1 keeps an absent key from looking like a stored count.
  EXPECT_EQ(f.store->GetInt("CurrentFillAmount", -1), 1);
  EXPECT_FALSE(f.store->HasKey("CurrentIndexReward"));
}

// Uses the plain application fixture because the opened key must be in the store before UseModel
// reads it; RewardFixture would already have called UseModel in its constructor.
TEST(RewardController, OpenedKeysBecomeFlagsWhateverTheyHold) {
  apptest::AppFixture app;
  app.FreshProfile();
  app.store->SetString("2_300", "whatever");
  VandrelRewardController* controller = nullptr;
  app.world.Build([&] { controller = app.world.CreateObject("C")->AddComponent<VandrelRewardController>(); });
  controller->reward.clear();
  VandrelRewardModel model = VandrelRewardModel::FromJson(TwoChests(), "test.json", 3);
  // Taken before the model is moved away, so the test still holds the entry itself and can see a
  // flag set through the controller.
  const auto shared = model.reward[0];
  controller->UseModel(std::move(model));
  EXPECT_TRUE(controller->reward[3]->isOpen);
  EXPECT_FALSE(controller->reward[0]->isOpen);
  // A key saved after UseModel is picked up by calling SetOnRewardData again; 1_100 belongs to
  // entry 0, with Id 1 and Value 100.
  app.store->SetString("1_100", "1");
  controller->SetOnRewardData();
  // The same entry object in the model's list and the controller's.
  EXPECT_TRUE(shared->isOpen);
  EXPECT_TRUE(controller->data->reward[0]->isOpen);
}

}  // namespace
