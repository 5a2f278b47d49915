#include <gtest/gtest.h>

#include "AppFixture.h"
#include "system/Log.h"

#include <cstdlib>
#include <vector>

using apptest::AppFixture;
using Keys = MetaData::Strings::ScurityKeys;

namespace {

bool Logged(const std::string& text) {
  for (const auto& l : engine::Log::Captured())
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

// Counts the writes of one key, to see a key written twice.
struct WriteLog {
  std::vector<std::string> values;
  std::string key;
};

}  // namespace

TEST(ProfileLoad, FreshInstallationOwnsTheDefaultsAndStoresTheCounters) {
  AppFixture f;
  WriteLog itemWrites{{}, std::string(Keys::ItemPlayer)};
  f.store->Changes().Add([&](const engine::PrefsChange& c) {
    if (c.key == itemWrites.key && c.value) itemWrites.values.push_back(std::get<std::string>(*c.value));
  });
  engine::Log::ClearCapture();
  f.manager->GetUserData();

  MinePlayer& p = f.Player();
  EXPECT_FALSE(Logged("Error in update data player"));
  EXPECT_EQ(p.Gold, 0);
  EXPECT_EQ(p.Point, 0);
  ASSERT_EQ(p.Items.size(), 2u);
  EXPECT_EQ(p.Items[0].ItemID, "skin1");
  EXPECT_EQ(p.Items[1].ItemID, "ball1");
  EXPECT_EQ(p.GetCurrantPlayer().ItemID, "skin1");
  EXPECT_EQ(p.GetCurrantBall().ItemID, "ball1");
  EXPECT_EQ(itemWrites.values.size(), 2u) << "ItemPlayer is written once with one item, then with two";
  for (auto key : {Keys::TotalPoint, Keys::CountAdsAfterMission, Keys::CountPlayGame}) {
    EXPECT_EQ(f.Plain(key), "0");
    EXPECT_EQ(f.Stored(key), "MA==") << key;
  }
  EXPECT_EQ(f.Plain(Keys::CurrentScore), "0");
  EXPECT_FALSE(f.store->HasKey(std::string(Keys::BestScore)));
  EXPECT_EQ(f.Plain(Keys::CurrentPlayer), "skin1");
  EXPECT_EQ(f.Plain(Keys::CurrentShield), "ball1");
  EXPECT_EQ(f.manager->CounterContinue, 0);
  // The guest name: "Guest_" and the last five hex digits of the device hash.
  ASSERT_EQ(p.NamePlayer.size(), 11u);
  EXPECT_EQ(p.NamePlayer.substr(0, 6), "Guest_");
  EXPECT_EQ(p.NamePlayer.find_first_not_of("0123456789abcdef", 6), std::string::npos);
  EXPECT_EQ(f.Plain(Keys::PlayerName), p.NamePlayer);
  EXPECT_TRUE(f.store->HasKey(std::string(Keys::Installation)));
}

struct DamagedCase {
  const char* name;
  std::string_view key;
  const char* plain;  // stored in the value form
};

class ProfileLoadDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ProfileLoadDamaged, ABadValueIsLoggedLeftAsStoredAndTheLoadGoesOn) {
  const DamagedCase& c = GetParam();
  AppFixture f;
  GameManager::Scurity().Writing(std::string(c.key), c.plain);
  const std::string before = f.Stored(c.key);
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_TRUE(Logged("Error in update data player"));
  EXPECT_TRUE(Logged("\"" + std::string(c.key) + "\" cannot be read")) << "the warning names the key";
  EXPECT_EQ(f.store->GetString(std::string(c.key) + ".damaged"), before) << "kept as stored, in plain";
  if (c.key != Keys::ItemPlayer) {  // the owned list is rewritten at once with the defaults
    EXPECT_EQ(f.Stored(c.key), before) << "the stored text stays until the game writes the key itself";
  }
  // Later steps still ran.
  EXPECT_EQ(f.Plain(Keys::CountPlayGame), "0");
  EXPECT_TRUE(f.Player().IsOwned("skin1"));
  EXPECT_EQ(f.Player().Gold, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileLoadDamaged,
                         ::testing::Values(DamagedCase{"gold", Keys::Gold, "abc"},
                                           DamagedCase{"score", Keys::CurrentScore, "12x"},
                                           DamagedCase{"points", Keys::TotalPoint, "lots"},
                                           DamagedCase{"pieces", Keys::ItemBlueprint, "{not json"},
                                           DamagedCase{"items", Keys::ItemPlayer, "[{\"ItemID\": 7"},
                                           DamagedCase{"best", Keys::BestScore, "99999999999"},
                                           DamagedCase{"continues", Keys::CounterContinue, "-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileLoad, ASelectionMissingFromTheCatalogFallsBackToTheDefault) {
  AppFixture f;
  GameManager::Scurity().Writing(std::string(Keys::CurrentPlayer), "skin30");
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_EQ(f.Player().GetCurrantPlayer().ItemID, "skin1");
  EXPECT_EQ(f.Plain(Keys::CurrentPlayer), "skin1");
  EXPECT_TRUE(f.Player().IsOwned("skin1"));
  EXPECT_TRUE(Logged("skin30"));
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(f.store->GetString(std::string(Keys::CurrentPlayer) + ".damaged")),
            "skin30")
      << "the lost selection is kept";
}

TEST(ProfileLoad, AStoredSelectionThatIsNotOwnedIsGranted) {
  AppFixture f;
  GameManager::Scurity().Writing(std::string(Keys::CurrentPlayer), "skin5");
  f.manager->GetUserData();
  EXPECT_TRUE(f.Player().IsOwned("skin5"));
  EXPECT_EQ(f.Player().GetCurrantPlayer().ItemID, "skin5");
}

// Without its catalog the load goes no further than the selections: nothing is granted,
// selected or written from there on.
TEST(ProfileLoad, WithoutACatalogTheLoadStopsAtTheSelections) {
  AppFixture f(/*withCatalog=*/false);
  GameManager::Scurity().Writing(std::string(Keys::Gold), "70");
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_TRUE(Logged("Error in update data player"));
  EXPECT_TRUE(f.Player().Items.empty());
  EXPECT_FALSE(f.Player().CurrantPlayer);
  EXPECT_EQ(f.Player().Gold, 0) << "steps after the selections do not run";
  for (auto key : {Keys::CurrentPlayer, Keys::ItemPlayer, Keys::TotalPoint, Keys::CountPlayGame})
    EXPECT_FALSE(f.store->HasKey(std::string(key))) << key;
  EXPECT_EQ(f.Plain(Keys::CurrentScore), "0") << "steps before the selections did run";
}

// The owned items that do not parse outlive the start-up that rewrites the list with the
// defaults, a purchase, and the next start-up, which keeps no second copy.
TEST(ProfileLoad, ADamagedItemListSurvivesAStartUpAndAPurchase) {
  AppFixture f;
  const std::string damaged = R"({"list": [{"ItemID": "skin5", "Type": )";
  f.store->SetString(std::string(Keys::ItemPlayer), damaged);
  f.manager->GetUserData();
  ASSERT_TRUE(f.Player().IsOwned("skin1"));
  f.economy->GiveGold(3000, true);
  ASSERT_TRUE(f.economy->TakeGold(2500, false, false));
  f.economy->GivePlayerItem("skin5", true);
  ASSERT_NE(f.Plain(Keys::ItemPlayer), damaged) << "the list was rewritten";

  GameManager::Player.reset();
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_TRUE(f.Player().IsOwned("skin5"));
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged"), damaged);
  EXPECT_FALSE(f.store->HasKey(std::string(Keys::ItemPlayer) + ".damaged-2"));
  EXPECT_FALSE(Logged("cannot be read"));

  // A later damage of another text does not overwrite the first copy.
  f.store->SetString(std::string(Keys::ItemPlayer), "again");
  GameManager::Player.reset();
  f.manager->GetUserData();
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged"), damaged);
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged-2"), "again");
}

TEST(ProfileLoad, StoredValuesAreReadBack) {
  AppFixture f;
  ScurityCore& s = GameManager::Scurity();
  s.Writing(std::string(Keys::Gold), "1550");
  s.Writing(std::string(Keys::TotalPoint), "12");
  s.Writing(std::string(Keys::CounterContinue), "3");
  s.Writing(std::string(Keys::BestScore), "40");
  s.Writing(std::string(Keys::PromoCode), "_7_9");
  f.manager->GetUserData();
  EXPECT_EQ(f.Player().Gold, 1550);
  EXPECT_EQ(f.Player().Point, 12);
  EXPECT_EQ(f.Player().BestScore, 40);
  EXPECT_EQ(f.Player().promoCodeValue, "_7_9");
  EXPECT_EQ(f.manager->CounterContinue, 3);
  f.manager->IncreaseContinue();
  EXPECT_EQ(f.Plain(Keys::CounterContinue), "4");
}

TEST(MinePlayerQueries, OwnershipAndRemainingPieces) {
  AppFixture f;
  f.FreshProfile();
  MinePlayer& p = f.Player();
  p.Items.push_back(apptest::Item(MetaData::TypeItem::skin3));
  EXPECT_TRUE(p.IsOwned("skin3"));
  EXPECT_FALSE(p.IsOwned("SKIN3")) << "ids compare exactly";
  VandrelCore::Blueprint held;
  held.BlueprintId = "ball7_piece2";
  p.blueprint.push_back(held);
  p.blueprint.push_back(held);  // a piece held twice counts once
  EXPECT_EQ(p.GetRemainingBlueprint("ball7"), 2);
  EXPECT_EQ(p.GetRemainingBlueprint("ball40"), -1);
  p.SetCurrantShield(MetaData::TypeItem::ball1);
  EXPECT_FALSE(p.IsSelected("ball1")) << "only the character counts as selected";
  p.SetCurrantPlayer(MetaData::TypeItem::skin36);  // not in this catalog: nothing changes
  EXPECT_FALSE(p.CurrantPlayer.has_value());
  f.manager->CountPlayGame = 5;
  p.UpdateCountPlay(7);
  EXPECT_EQ(f.Plain(Keys::CountPlayGame), "5");
}

TEST(ProfileLoad, ThePromoAddressesComeFromTheServerSetting) {
  struct Case {
    const char* server;
    std::string promo, send, code;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/FR/PromoCodeTable/PromoCodePlayer.aspx",
       "http://127.0.0.1:8080/FR/PromoCodeTable/SetPromoPlayer.aspx", "http://127.0.0.1:8080/FR/PromoCodeTable/APIZorbel.aspx"},
      {"https://games.example/", "https://games.example/FR/PromoCodeTable/PromoCodePlayer.aspx",
       "https://games.example/FR/PromoCodeTable/SetPromoPlayer.aspx", "https://games.example/FR/PromoCodeTable/APIZorbel.aspx"},
      {"", "", "", ""},  // no service: the requests do nothing
  };
  for (const Case& c : cases) {
    ::setenv("BENDSHOT_SERVER_URL", c.server, 1);
    AppFixture f;
    f.manager->GetUserData();
    const auto& s = f.data->SettingGame;
    EXPECT_EQ(s.URLPromo, c.promo) << c.server;
    EXPECT_EQ(s.URLPromoSend, c.send) << c.server;
    EXPECT_EQ(s.URLPromoCode, c.code) << c.server;
  }
  ::unsetenv("BENDSHOT_SERVER_URL");
}
