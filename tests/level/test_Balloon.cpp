/*
 * Checks the row of balloons that shows how many keys have been collected. Row sets up a private
 * in-memory store and a world, optionally with a count already stored, and runs one frame so that
 * the row reads it. The tests then add keys or reset the row and compare three things that must
 * agree: the count in memory, the sprites shown and the stored value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MetaData.h"
#include "level/BalloonInGameManager.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

namespace {

const std::string kCountKey(MetaData::Strings::Keys::CountBalloon);

// The level screen's row of three empty balloons, started by one frame.
struct Row {
  // Declared before the world, so it is destroyed after it.
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  BalloonInGameManager* row = nullptr;

  // With nullopt the key is not written at all, which is a different start from a stored 0.
  explicit Row(std::optional<int> stored = std::nullopt) {
    engine::PrefsStore::SetCurrent(store.get());
    if (stored) store->SetInt(kCountKey, *stored);
    engine::GameObject* root = world.CreateObject("BalloonRow");
    row = root->AddComponent<BalloonInGameManager>();
    row->emptyBalloon = "balloon_empty";
    row->fullBallon = "balloon_full";
    for (int k = 0; k < 3; ++k) {
      auto* image =
          world.CreateObject("Balloon" + std::to_string(k), &root->transform())->AddComponent<engine::Image>();
      image->sprite = row->emptyBalloon;
      row->balloonList.push_back(image);
    }
    // The stored count is read in this frame, so it must already be in the store.
    world.Frame();
  }
  ~Row() { engine::PrefsStore::SetCurrent(nullptr); }

  std::string Shown() const {  // "F" full, "E" empty, per image
    std::string s;
    for (const auto& image : row->balloonList) s += image->sprite == row->fullBallon ? "F" : "E";
    return s;
  }
  // Asks for the key first, so that a deleted count is told apart from a stored 0.
  std::optional<int> Stored() const {
    if (!store->HasKey(kCountKey)) return std::nullopt;
    return store->GetInt(kCountKey);
  }
};

}  // namespace

// count and shown are what the row makes of the stored value; stored must read the same
// afterwards.
struct FirstFrameCase {
  const char* name;
  std::optional<int> stored;
  int count;
  const char* shown;
};

class BalloonRowFirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(BalloonRowFirstFrame, ShowsTheStoredCount) {
  const FirstFrameCase& c = GetParam();
  Row r(c.stored);
  EXPECT_EQ(BalloonInGameManager::instance, r.row);
  EXPECT_EQ(r.row->countBalloon, c.count);
  EXPECT_EQ(r.Shown(), c.shown);
  EXPECT_EQ(r.Stored(), c.stored) << "showing the row writes nothing";
}

// The shown count is held within 0 to 3: a stored 7 gives three full balloons and -2 gives none,
// while the store keeps 7 and -2.
INSTANTIATE_TEST_SUITE_P(Cases, BalloonRowFirstFrame,
                         ::testing::Values(FirstFrameCase{"none_stored", std::nullopt, 0, "EEE"},
                                           FirstFrameCase{"zero", 0, 0, "EEE"}, FirstFrameCase{"two", 2, 2, "FFE"},
                                           FirstFrameCase{"three", 3, 3, "FFF"},
                                           // Damaged values are shown within the row and kept.
                                           FirstFrameCase{"too_many", 7, 3, "FFF"},
                                           FirstFrameCase{"negative", -2, 0, "EEE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BalloonRow, EachKeyFillsTheNextBalloonUpToThree) {
  Row r;
  // The fourth key finds the row full, so the count stays at 3 both in memory and in the store.
  const struct {
    int count;
    const char* shown;
  } afterKey[] = {{1, "FEE"}, {2, "FFE"}, {3, "FFF"}, {3, "FFF"}};
  for (const auto& step : afterKey) {
    r.row->IncreaseBalloon();
    EXPECT_EQ(r.row->countBalloon, step.count);
    EXPECT_EQ(r.Shown(), step.shown);
    EXPECT_EQ(r.Stored(), step.count) << "stored under \"CountBalloon\"";
  }
}

TEST(BalloonRow, AKeyOnAStoredCountCarriesOnFromIt) {
  Row r(2);
  r.row->IncreaseBalloon();
  EXPECT_EQ(r.row->countBalloon, 3);
  EXPECT_EQ(r.Shown(), "FFF");
  EXPECT_EQ(r.Stored(), 3);
}

TEST(BalloonRow, ResetEmptiesTheRowAndDeletesTheCount) {
  Row r(2);
  r.row->ResetBalloon();
  EXPECT_EQ(r.row->countBalloon, 0);
  EXPECT_EQ(r.Shown(), "EEE");
  // The key is removed, not set to 0.
  EXPECT_EQ(r.Stored(), std::nullopt);
  // A new key gives 1, not 3, so the count in memory was cleared along with the stored one.
  r.row->IncreaseBalloon();
  EXPECT_EQ(r.Shown(), "FEE");
  EXPECT_EQ(r.Stored(), 1);
}
