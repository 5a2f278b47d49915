/*
 * Checks what GetUserData makes of the stored profile at start-up: a fresh store, sound values,
 * damaged ones, and a missing catalog. Most tests write the store first, run the load, and then
 * compare the profile, the stored values and the captured log. A value that cannot be used is
 * copied under its key with ".damaged" added and then replaced, so the tests look at both keys. A
 * restart is imitated by resetting GameManager::Player and loading again from the same store. The
 * log capture is shared by the whole process and is cleared before a load whose lines are to be
 * counted.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "system/Log.h"

#include <sqlite3.h>

#include <cstdlib>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/TempDir.h"

using apptest::AppFixture;
using Keys = MetaData::Strings::ScurityKeys;

namespace {

// Searches everything captured since the last ClearCapture, so a test that expects a line to be
// absent has to clear first.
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
    // The key is compared first because std::get throws for a value of another kind. A change that
    // carries no value is skipped before it is dereferenced.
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
  // The current score is written on a first start, while the best score is left without a key.
  EXPECT_EQ(f.Plain(Keys::CurrentScore), "0");
  EXPECT_FALSE(f.store->HasKey(std::string(Keys::BestScore)));
  EXPECT_EQ(f.Plain(Keys::CurrentPlayer), "skin1");
  EXPECT_EQ(f.Plain(Keys::CurrentShield), "ball1");
  EXPECT_EQ(f.manager->CounterContinue, 0);
  // The guest name: "Guest_" and the last five hex digits of the device hash.
  ASSERT_EQ(p.NamePlayer.size(), 11u);
  EXPECT_EQ(p.NamePlayer.substr(0, 6), "Guest_");
  // The search starts at index 6, behind the prefix, whose letters are mostly not hex digits.
  // Capital digits would fail.
  EXPECT_EQ(p.NamePlayer.find_first_not_of("0123456789abcdef", 6), std::string::npos);
  EXPECT_EQ(f.Plain(Keys::PlayerName), p.NamePlayer);
  EXPECT_TRUE(f.store->HasKey(std::string(Keys::Installation)));
}

// One unusable value for one key. The text is an owning string because one of the cases is put
// together at run time.
struct DamagedCase {
  const char* name;
  std::string_view key;
  std::string plain;  // stored in the value form
};

// Counts lines that hold both the quoted key and the complaint. The quotes keep "Gold" from
// matching a longer key such as "Gold.damaged".
int LinesNaming(std::string_view key) {
  int n = 0;
  for (const auto& l : engine::Log::Captured())
    if (l.text.find("\"" + std::string(key) + "\"") != std::string::npos &&
        l.text.find("cannot be read") != std::string::npos)
      ++n;
  return n;
}

// Returns the first copy exactly as stored, so a comparison with plain text has to go through
// DecriptionStr.
std::string Copy(AppFixture& f, std::string_view key) { return f.store->GetString(std::string(key) + ".damaged"); }

class ProfileLoadDamaged : public ::testing::TestWithParam<DamagedCase> {};

// A value the load cannot use is copied aside as stored, and the key gets the fresh profile's
// value, so that the next start-up and every payment read a sound value.
TEST_P(ProfileLoadDamaged, IsKeptAsideAndReplacedByTheFreshValue) {
  const DamagedCase& c = GetParam();
  AppFixture f;
  GameManager::Scurity().Writing(std::string(c.key), c.plain);
  // Taken in raw form before the load, because the copy has to match the stored text and not its
  // decoded reading.
  const std::string before = f.Stored(c.key);
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_TRUE(Logged("Error in update data player"));
  EXPECT_EQ(LinesNaming(c.key), 1) << "one warning names the key";
  EXPECT_EQ(Copy(f, c.key), before) << "kept as stored";
  // The expected replacement depends on the key. The item list is not left empty, because a later
  // step of the same load grants skin1 and ball1 and writes the list again; the piece list stays
  // empty; each of the other keys here holds a number and becomes "0".
  if (c.key == Keys::ItemPlayer)
    EXPECT_EQ(f.Plain(c.key), VandrelCore::ToJsonText(VandrelCore::ItemPlayerList{f.Player().Items}))
        << "the empty list, then the two defaults granted";
  else if (c.key == Keys::ItemBlueprint)
    EXPECT_EQ(f.Plain(c.key), VandrelCore::ToJsonText(VandrelCore::ItemBlueprintList{}));
  else
    EXPECT_EQ(f.Plain(c.key), "0");
  // Later steps still ran.
  EXPECT_EQ(f.Plain(Keys::CountPlayGame), "0");
  EXPECT_TRUE(f.Player().IsOwned("skin1"));
  EXPECT_EQ(f.Player().Gold, 0);

  // The next start-up finds nothing wrong, and keeps no second copy.
  GameManager::Player.reset();
  // Without this the warnings of the first load would still be found by the two checks after the
  // second.
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_FALSE(Logged("Error in update data player"));
  EXPECT_FALSE(Logged("cannot be read"));
  // A second copy would mean that the replacement value itself was judged damaged.
  EXPECT_FALSE(f.store->HasKey(std::string(c.key) + ".damaged-2"));
}

// The cases fail in different ways: no number at all, digits followed by letters, a lone minus
// sign, a negative count, a number beyond the int range, and broken JSON. The list of 200000
// blanks is valid JSON with no entries, so only its length makes it unusable.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileLoadDamaged,
    ::testing::Values(DamagedCase{"gold", Keys::Gold, "abc"}, DamagedCase{"negative_gold", Keys::Gold, "-500"},
                      DamagedCase{"score", Keys::CurrentScore, "12x"}, DamagedCase{"points", Keys::TotalPoint, "lots"},
                      DamagedCase{"negative_games", Keys::CountPlayGame, "-3"},
                      DamagedCase{"pieces", Keys::ItemBlueprint, "{not json"},
                      DamagedCase{"items", Keys::ItemPlayer, "[{\"ItemID\": 7"},
                      DamagedCase{"items_too_long", Keys::ItemPlayer, "{\"list\": [" + std::string(200000, ' ') + "]}"},
                      DamagedCase{"best", Keys::BestScore, "99999999999"},
                      DamagedCase{"continues", Keys::CounterContinue, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

// The report that started this: after a damaged balance, every reward failed and the chest
// screen locked up, on every start.
TEST(ProfileLoad, AfterADamagedBalanceTheEconomyPaysAgain) {
  AppFixture f;
  GameManager::Scurity().Writing(std::string(Keys::Gold), "12abc");
  f.manager->GetUserData();
  int changes = 0;
  f.economy->EconomyChanged.Add([&] { ++changes; });
  // The balance was replaced by 0, so the payment gives 350 and the charge of 300 leaves 50, with
  // one notification for each.
  f.economy->GiveGold(350, true);
  EXPECT_EQ(f.Player().Gold, 350);
  EXPECT_EQ(f.Plain(Keys::Gold), "350");
  EXPECT_TRUE(f.economy->TakeGold(300, false, false));
  EXPECT_EQ(f.Plain(Keys::Gold), "50");
  EXPECT_EQ(changes, 2);
  // The copy still decodes to the damaged text after two later writes to the key itself.
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(Copy(f, Keys::Gold)), "12abc");
}

// A value of many megabytes is logged by its length and its first characters, once.
TEST(ProfileLoad, AHugeDamagedValueIsNotCopiedIntoTheLog) {
  AppFixture f;
  // 4 << 20 is 4194304 digits. The "x" added when it is stored keeps the text from being a number.
  const std::string huge(4 << 20, '7');
  GameManager::Scurity().Writing(std::string(Keys::Gold), huge + "x");
  std::size_t logged = 0;
  // Adds up the length of every line logged during the load, so the limit holds for all of them
  // together and not just for the warning.
  auto token = engine::Log::Listeners().Add([&](const engine::LogLine& l) { logged += l.text.size(); });
  f.manager->GetUserData();
  // The listener holds a reference to a local variable while the list of listeners outlives the
  // test, so it has to be removed before the test returns.
  engine::Log::Listeners().Remove(token);
  EXPECT_LT(logged, 4000u);
  // The excerpt is the first 120 characters, followed by dots outside the quotes.
  EXPECT_TRUE(Logged("bytes, which read as \"" + huge.substr(0, 120) + "\"..."));
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(Copy(f, Keys::Gold)), huge + "x") << "the copy is whole";
}

// Lists that parse but name what the catalog does not have keep their sound entries; the
// stored text is kept aside whole.
TEST(ProfileLoad, ListEntriesTheCatalogLacksAreDropped) {
  AppFixture f;
  VandrelCore::ItemPlayerList items;
  // Together with the next two lines this gives skin5, skin999 and skin5 again: one sound entry,
  // one unknown to the catalog and one repeat.
  items.list = {apptest::Item(MetaData::TypeItem::skin5), apptest::Item(MetaData::TypeItem::skin5)};
  items.list.push_back(items.list.front());
  // Only the id is changed and the other fields remain those of skin5, so the entry has to be
  // rejected by its id.
  items.list[1].ItemID = "skin999";
  VandrelCore::ItemBlueprintList pieces;
  pieces.list.resize(2);
  pieces.list[0].BlueprintId = "ball7_piece1";
  pieces.list[1].BlueprintId = "ball7_piece9";
  const std::string itemsText = VandrelCore::ToJsonText(items), piecesText = VandrelCore::ToJsonText(pieces);
  GameManager::Scurity().Writing(std::string(Keys::ItemPlayer), itemsText);
  GameManager::Scurity().Writing(std::string(Keys::ItemBlueprint), piecesText);
  engine::Log::ClearCapture();
  f.manager->GetUserData();

  std::vector<std::string> owned;
  for (const auto& i : f.Player().Items) owned.push_back(i.ItemID);
  // The surviving entry keeps its place at the front, and the defaults are granted after it.
  EXPECT_EQ(owned, (std::vector<std::string>{"skin5", "skin1", "ball1"})) << "skin999 and the repeat are gone";
  EXPECT_EQ(f.Plain(Keys::ItemPlayer).find("skin999"), std::string::npos);
  ASSERT_EQ(f.Player().blueprint.size(), 1u);
  EXPECT_EQ(f.Player().blueprint[0].BlueprintId, "ball7_piece1");
  // Three pieces make up ball7 and only piece1 is held, so two remain; the dropped piece9 must not
  // count.
  EXPECT_EQ(f.Player().GetRemainingBlueprint("ball7"), 2);
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(Copy(f, Keys::ItemPlayer)), itemsText);
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(Copy(f, Keys::ItemBlueprint)), piecesText);
  EXPECT_EQ(LinesNaming(Keys::ItemPlayer), 1);
  EXPECT_EQ(LinesNaming(Keys::ItemBlueprint), 1);
  EXPECT_TRUE(Logged("skin999"));
  // Dropping single entries gives a warning for each key but not the general error, which a list
  // that does not parse would raise.
  EXPECT_FALSE(Logged("Error in update data player")) << "the sound entries were read";
}

// A key with its value before and after the load. Equal values mean that the stored one is sound
// and must be left alone.
struct MenuKeyCase {
  const char* name;
  std::string_view key;
  // Holds either a number or a text, and the kind counts: the number 100000000 is not equal to the
  // text "100000000".
  engine::PrefsStore::Value stored;
  engine::PrefsStore::Value after;
};

class ProfileLoadMenuKeys : public ::testing::TestWithParam<MenuKeyCase> {};

// The keys the menu reads directly: what is out of range or of the wrong kind gets its first-run
// value (and is kept aside); what is sound stays as it is.
TEST_P(ProfileLoadMenuKeys, AreCheckedAtStartUp) {
  const MenuKeyCase& c = GetParam();
  AppFixture f;
  const std::string key(c.key);
  // Writes straight to the store without Scurity's encoding, choosing the setter by the kind of
  // value the case holds.
  std::visit(
      [&](const auto& v) {
        // The lambda is compiled once for each kind, so the choice has to be made at compile time;
        // a plain if would also have to compile SetInt with a string.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
          f.store->SetInt(key, v);
        else
          f.store->SetString(key, v);
      },
      c.stored);
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_EQ(f.store->Find(key), c.after);
  // Worked out from the case itself, so a new row needs no separate flag.
  const bool damaged = c.stored != c.after;
  EXPECT_EQ(LinesNaming(c.key), damaged ? 1 : 0);
  // A damaged value is copied with its kind intact, so a number is kept as a number. A sound value
  // must leave no copy behind.
  if (damaged)
    EXPECT_EQ(f.store->Find(key + ".damaged"), c.stored);
  else
    EXPECT_FALSE(f.store->HasKey(key + ".damaged"));
}

using V = engine::PrefsStore::Value;
// Selections are indexes into the catalog: with two skins, 0 and 1 are valid and 99 falls back to
// 0. The ownership texts fall back to "100000000" when they are garbage, empty, too long at 43
// characters, or stored as a number.
INSTANTIATE_TEST_SUITE_P(
    Keys, ProfileLoadMenuKeys,
    ::testing::Values(
        MenuKeyCase{"level_text", MetaData::Strings::Keys::CurrentLevel, V("abc"), V(0)},
        MenuKeyCase{"level_negative", MetaData::Strings::Keys::CurrentLevel, V(-5), V(0)},
        MenuKeyCase{"level_sound", MetaData::Strings::Keys::CurrentLevel, V(1200), V(1200)},
        MenuKeyCase{"skin_past_the_catalog", MetaData::Strings::Keys::CurrentSkin, V(99), V(0)},
        MenuKeyCase{"skin_last", MetaData::Strings::Keys::CurrentSkin, V(1), V(1)},  // two skins
        MenuKeyCase{"ball_negative", MetaData::Strings::Keys::CurrentBall, V(-3), V(0)},
        MenuKeyCase{"owned_skins_garbage", MetaData::Strings::Keys::OwnedSkins, V("zzz"), V("100000000")},
        MenuKeyCase{"owned_skins_empty", MetaData::Strings::Keys::OwnedSkins, V(""), V("100000000")},
        MenuKeyCase{"owned_skins_sound", MetaData::Strings::Keys::OwnedSkins, V("110010000"), V("110010000")},
        MenuKeyCase{"owned_balls_too_long", MetaData::Strings::Keys::OwnedBalls, V(std::string(43, '1')),
                    V("100000000")},
        MenuKeyCase{"owned_balls_number", MetaData::Strings::Keys::OwnedBalls, V(100000000), V("100000000")}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries SQLite holds of a kind the game never writes (a blob, a real, a 64-bit integer) were
// dropped and then overwritten; now they are kept aside as text under their key first.
TEST(ProfileLoad, EntriesOfAnotherKindAreKeptAsideUnderTheirKey) {
  // Declared before the fixture so that it is destroyed after it; the fixture's store has its file
  // in this directory.
  testing_support::TempDir dir;
  {
    // Opening the store creates the table that the INSERT below relies on. The enclosing block
    // ends this store before SQLite opens the file directly.
    auto first = engine::PrefsStore::Open(dir.Path());
    first->SetInt("FirstTime", 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / engine::PrefsStore::kFileName).c_str(), &db), SQLITE_OK);
  // A blob, two reals and an integer above 2147483647, none of which fits the int or text that a
  // store entry can hold.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs VALUES('Gold', x'4d54417a'), ('CurrentLevel', 7.5), "
                         "('CountPlayGame', 9000000000), ('Music', 1.0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  AppFixture f;
  f.store = engine::PrefsStore::Open(dir.Path());
  // SetCurrent receives a bare pointer, so it has to be called again whenever f.store is replaced.
  engine::PrefsStore::SetCurrent(f.store.get());
  engine::Log::ClearCapture();
  f.manager->GetUserData();

  EXPECT_EQ(f.Stored(std::string(Keys::Gold) + ".damaged"), "X'4D54417A'") << "a blob is kept as hex text";
  // This key is read without decoding, and the copy is the number written out as text.
  EXPECT_EQ(f.Stored("CurrentLevel.damaged"), "7.5");
  EXPECT_EQ(f.Stored(std::string(Keys::CountPlayGame) + ".damaged"), "9000000000");
  EXPECT_EQ(f.Stored("Music.damaged"), "1.0");
  EXPECT_EQ(f.Plain(Keys::Gold), "0");
  EXPECT_EQ(f.Plain(Keys::CountPlayGame), "0");
  EXPECT_EQ(f.store->Find("CurrentLevel"), engine::PrefsStore::Value(0));
  // Gold, CurrentLevel and CountPlayGame get fresh values because the load reads them. Music is
  // not read, so nothing takes its place.
  EXPECT_FALSE(f.store->HasKey("Music")) << "a key the load does not read is only kept aside";
  for (std::string_view key :
       {Keys::Gold, Keys::CountPlayGame, std::string_view("CurrentLevel"), std::string_view("Music")})
    EXPECT_EQ(LinesNaming(key), 1) << key;
  // A payment on top of the replaced balance: 0 + 350.
  f.economy->GiveGold(350, true);
  EXPECT_EQ(f.Plain(Keys::Gold), "350");

  // What was kept survives the game's own writes and a restart.
  f.store = engine::PrefsStore::Open(dir.Path());
  engine::PrefsStore::SetCurrent(f.store.get());
  EXPECT_EQ(f.Stored(std::string(Keys::Gold) + ".damaged"), "X'4D54417A'");
  // The other three entries were overwritten with readable values, so after reopening only the
  // Music entry is still of a foreign kind.
  EXPECT_EQ(f.store->Unreadable().size(), 1u) << "only Music, which nothing wrote";
}

TEST(ProfileLoad, ASelectionMissingFromTheCatalogFallsBackToTheDefault) {
  AppFixture f;
  // skin30 is well formed but absent from the fixture's catalog, so this exercises the lookup and
  // not the parsing.
  GameManager::Scurity().Writing(std::string(Keys::CurrentPlayer), "skin30");
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_EQ(f.Player().GetCurrantPlayer().ItemID, "skin1");
  // The default is written back as well, so the next start reads a selection that exists.
  EXPECT_EQ(f.Plain(Keys::CurrentPlayer), "skin1");
  EXPECT_TRUE(f.Player().IsOwned("skin1"));
  EXPECT_TRUE(Logged("skin30"));
  EXPECT_EQ(GameManager::Scurity().DecriptionStr(f.store->GetString(std::string(Keys::CurrentPlayer) + ".damaged")),
            "skin30")
      << "the lost selection is kept";
}

TEST(ProfileLoad, AStoredSelectionThatIsNotOwnedIsGranted) {
  AppFixture f;
  // No item list is stored, so ownership can only come from the load granting what is selected.
  GameManager::Scurity().Writing(std::string(Keys::CurrentPlayer), "skin5");
  f.manager->GetUserData();
  EXPECT_TRUE(f.Player().IsOwned("skin5"));
  EXPECT_EQ(f.Player().GetCurrantPlayer().ItemID, "skin5");
}

// Without its catalog the load goes no further than the selections: nothing is granted,
// selected or written from there on.
TEST(ProfileLoad, WithoutACatalogTheLoadStopsAtTheSelections) {
  // Gold is stored as 70 so that a profile showing 0 proves the balance was not read, rather than
  // that there was none.
  AppFixture f(/*withCatalog=*/false);
  GameManager::Scurity().Writing(std::string(Keys::Gold), "70");
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  EXPECT_TRUE(Logged("Error in update data player"));
  EXPECT_TRUE(f.Player().Items.empty());
  EXPECT_FALSE(f.Player().CurrantPlayer);
  EXPECT_EQ(f.Player().Gold, 0) << "steps after the selections do not run";
  // These keys are written on a normal first start, so their absence shows where the load stopped.
  for (auto key : {Keys::CurrentPlayer, Keys::ItemPlayer, Keys::TotalPoint, Keys::CountPlayGame})
    EXPECT_FALSE(f.store->HasKey(std::string(key))) << key;
  EXPECT_EQ(f.Plain(Keys::CurrentScore), "0") << "steps before the selections did run";
}

// The owned items that do not parse outlive the start-up that rewrites the list with the
// defaults, a purchase, and the next start-up, which keeps no second copy.
TEST(ProfileLoad, ADamagedItemListSurvivesAStartUpAndAPurchase) {
  AppFixture f;
  // The text breaks off in the middle of an entry. The id skin5 can be seen in it, but the list
  // does not parse, so the item is not recovered from here.
  const std::string damaged = R"({"list": [{"ItemID": "skin5", "Type": )";
  // Stored as it is, without the value form, which is why the copy is later compared with the same
  // raw text.
  f.store->SetString(std::string(Keys::ItemPlayer), damaged);
  f.manager->GetUserData();
  ASSERT_TRUE(f.Player().IsOwned("skin1"));
  // Imitates a purchase: 3000 paid in, 2500 taken, then the item granted, which rewrites the list
  // once more.
  f.economy->GiveGold(3000, true);
  ASSERT_TRUE(f.economy->TakeGold(2500, false, false));
  f.economy->GivePlayerItem("skin5", true);
  ASSERT_NE(f.Plain(Keys::ItemPlayer), damaged) << "the list was rewritten";

  GameManager::Player.reset();
  engine::Log::ClearCapture();
  f.manager->GetUserData();
  // Owned through the purchase above, which was saved, and not through the damaged text.
  EXPECT_TRUE(f.Player().IsOwned("skin5"));
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged"), damaged);
  EXPECT_FALSE(f.store->HasKey(std::string(Keys::ItemPlayer) + ".damaged-2"));
  EXPECT_FALSE(Logged("cannot be read"));

  // A later damage of another text does not overwrite the first copy.
  f.store->SetString(std::string(Keys::ItemPlayer), "again");
  // The second damage needs another restart, since the stored list is only checked while the
  // profile loads.
  GameManager::Player.reset();
  f.manager->GetUserData();
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged"), damaged);
  // The name ".damaged" is taken by a different text, so the new copy gets the suffix "-2".
  EXPECT_EQ(f.store->GetString(std::string(Keys::ItemPlayer) + ".damaged-2"), "again");
}

TEST(ProfileLoad, StoredValuesAreReadBack) {
  AppFixture f;
  ScurityCore& s = GameManager::Scurity();
  // Written through Scurity, the same way the game stores these values, so the load has to decode
  // each of them.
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
  // The increase starts from the loaded 3 and is stored at once, without a separate save.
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
  // Of the three pieces only piece2 is held, so two remain. Counting entries instead of distinct
  // ids would give 1.
  EXPECT_EQ(p.GetRemainingBlueprint("ball7"), 2);
  // -1 means that there are no pieces to collect for this id, which keeps it apart from 0, where
  // all of them are held.
  EXPECT_EQ(p.GetRemainingBlueprint("ball40"), -1);
  p.SetCurrantShield(MetaData::TypeItem::ball1);
  EXPECT_FALSE(p.IsSelected("ball1")) << "only the character counts as selected";
  p.SetCurrantPlayer(MetaData::TypeItem::skin36);  // not in this catalog: nothing changes
  EXPECT_FALSE(p.CurrantPlayer.has_value());
  f.manager->CountPlayGame = 5;
  // What is stored is the manager's counter, 5, and not the argument 7.
  p.UpdateCountPlay(7);
  EXPECT_EQ(f.Plain(Keys::CountPlayGame), "5");
}

TEST(ProfileLoad, ThePromoAddressesComeFromTheServerSetting) {
  struct Case {
    const char* server;
    std::string promo, send, code;
  };
  // A slash at the end of the setting must not be doubled in the addresses. An empty setting has
  // to give empty addresses, not a path without a host.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/FR/PromoCodeTable/PromoCodePlayer.aspx",
       "http://127.0.0.1:8080/FR/PromoCodeTable/SetPromoPlayer.aspx",
       "http://127.0.0.1:8080/FR/PromoCodeTable/APIZorbel.aspx"},
      {"https://games.example/", "https://games.example/FR/PromoCodeTable/PromoCodePlayer.aspx",
       "https://games.example/FR/PromoCodeTable/SetPromoPlayer.aspx",
       "https://games.example/FR/PromoCodeTable/APIZorbel.aspx"},
      {"", "", "", ""},  // no service: the requests do nothing
  };
  // The variable belongs to the whole process, so each round overwrites it and it is removed after
  // the loop to keep later tests unaffected.
  for (const Case& c : cases) {
    ::setenv("BENDSHOT_SERVER_URL", c.server, 1);
    // Built after the variable is set, so the setting is in place whether it is read at
    // construction or during the load.
    AppFixture f;
    f.manager->GetUserData();
    const auto& s = f.data->SettingGame;
    EXPECT_EQ(s.URLPromo, c.promo) << c.server;
    EXPECT_EQ(s.URLPromoSend, c.send) << c.server;
    EXPECT_EQ(s.URLPromoCode, c.code) << c.server;
  }
  ::unsetenv("BENDSHOT_SERVER_URL");
}
