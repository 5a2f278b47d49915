/*
 * Checks how gold, items and blueprint pieces are granted, charged and saved. The tests that touch
 * a balance or an item work on a new AppFixture with a fresh profile, put any starting value into
 * the store through Scurity, and then call the economy. The outcome is read from three places: the
 * profile in memory, the stored text, and the number of EconomyChanged notifications. Refused
 * calls matter as much as accepted ones, since they must leave the stored balance alone and stay
 * silent. The last test needs no fixture, because CheckedAmount is static.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "AppFixture.h"
#include "system/Log.h"

using apptest::AppFixture;
using Keys = MetaData::Strings::ScurityKeys;

namespace {
// Subscribed by address, so a counter has to stay in scope for as long as the test makes calls
// that may raise the event.
struct Counter {
  int calls = 0;
  void OnChanged() { ++calls; }
};
}  // namespace

TEST(EconomyGold, GiveGoldStartsFromTheStoredBalanceAndNotifies) {
  AppFixture f;
  f.FreshProfile();
  Counter c;
  f.economy->EconomyChanged.Add<&Counter::OnChanged>(&c);
  f.Player().Gold = 999;  // the profile's copy is not where payments start
  f.economy->GiveGold(50, true);
  // The missing key counts as 0, so the result is 0 + 50; starting from the profile's copy would
  // have given 1049. The payment also overwrites that copy.
  EXPECT_EQ(f.Player().Gold, 50);
  EXPECT_EQ(f.Plain(Keys::Gold), "50");
  EXPECT_EQ(f.Stored(Keys::Gold), "NTA=");  // the value form of "50"
  // The second payment builds on the stored 50: 50 + 1500 = 1550.
  f.economy->GiveGold(1500, true);
  EXPECT_EQ(f.Plain(Keys::Gold), "1550");
  EXPECT_EQ(c.calls, 2);
}

// One balance and one charge. The expected return value also decides the notifications: one when
// the charge succeeds, none when it is refused.
struct TakeCase {
  // Becomes the suffix of the test's name, so googletest needs it to be unique and made of
  // letters, digits and underscores.
  const char* name;
  const char* stored;  // nullptr: no "Gold" key
  int amount;
  bool expected;
  const char* after;  // plain stored balance afterwards; nullptr: still no key
};

class EconomyTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(EconomyTake, TakesOnlyWhatIsThere) {
  const TakeCase& t = GetParam();
  AppFixture f;
  f.FreshProfile();
  // Written through Scurity so that TakeGold finds the balance in the form it decodes. With a null
  // pointer the write is skipped and the key stays absent.
  if (t.stored) GameManager::Scurity().Writing(std::string(Keys::Gold), t.stored);
  Counter c;
  f.economy->EconomyChanged.Add<&Counter::OnChanged>(&c);
  EXPECT_EQ(f.economy->TakeGold(t.amount, false, false), t.expected);
  EXPECT_EQ(c.calls, t.expected ? 1 : 0);
  // An absent key is checked separately from a stored "0": a refused charge must not create the
  // key.
  if (t.after)
    EXPECT_EQ(f.Plain(Keys::Gold), t.after);
  else
    EXPECT_FALSE(f.store->HasKey(std::string(Keys::Gold)));
}

// A charge may empty the balance (2500 - 2500 = 0) but not pass it (2499 against 2500). Taking 0
// where nothing is stored is refused too. An accepted amount of -50 would raise 100 to 150, and
// -2147483648 - 1 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Cases, EconomyTake,
                         ::testing::Values(TakeCase{"exactly_the_balance", "2500", 2500, true, "0"},
                                           TakeCase{"one_short", "2499", 2500, false, "2499"},
                                           TakeCase{"nothing_stored", nullptr, 0, false, nullptr},
                                           TakeCase{"some_left", "3000", 2500, true, "500"},
                                           TakeCase{"negative_amount", "100", -50, false, "100"},
                                           // a damaged balance must not wrap round to a fortune
                                           TakeCase{"smallest_balance", "-2147483648", 1, false, "-2147483648"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EconomyGold, AnUnparseableStoredBalanceRaisesAndWritesNothing) {
  AppFixture f;
  f.FreshProfile();
  GameManager::Scurity().Writing(std::string(Keys::Gold), "abc");
  // The raw text is compared, so the check also catches a rewrite of the same balance in another
  // form. Both calls have to raise before they write.
  const std::string before = f.Stored(Keys::Gold);
  EXPECT_ANY_THROW(f.economy->GiveGold(50, true));
  EXPECT_ANY_THROW(f.economy->TakeGold(10, false, false));
  EXPECT_EQ(f.Stored(Keys::Gold), before);
}

TEST(EconomyItems, GrantingWritesTheOwnedListAndNotifiesOnlyWhenSaved) {
  AppFixture f;
  f.FreshProfile();
  Counter c;
  f.economy->EconomyChanged.Add<&Counter::OnChanged>(&c);
  // With false the item joins the profile at once, but nobody is notified.
  f.economy->GivePlayerItem("skin5", false);
  EXPECT_TRUE(f.Player().IsOwned("skin5"));
  EXPECT_EQ(c.calls, 0);
  f.economy->GivePlayerItem("skin1", true);
  EXPECT_EQ(c.calls, 1);
  const std::string json = f.Plain(Keys::ItemPlayer);
  // Position 0 anchors the match at the start of the text: skin5, granted first and without a
  // notification, leads the stored list, so the list keeps the order of granting.
  EXPECT_EQ(json.find("{\"list\":[{\"DisplayName\":\"skin5\",\"ItemID\":\"skin5\""), 0u) << json;
  // The short list of enum values follows the same order as the owned items.
  EXPECT_EQ(f.economy->shortItem.listOfItem,
            (std::vector<MetaData::TypeItem>{MetaData::TypeItem::skin5, MetaData::TypeItem::skin1}));
  // Owned already, or not in the catalog: nothing happens.
  f.economy->GivePlayerItem("skin1", true);
  f.economy->GivePlayerItem("skin99", true);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(f.Player().Items.size(), 2u);
}

TEST(EconomyBlueprints, PiecesComeInOrderAndTheLastGrantsTheItem) {
  AppFixture f;
  f.FreshProfile();
  Counter c;
  f.economy->EconomyChanged.Add<&Counter::OnChanged>(&c);
  // Counting from 1 lets one variable serve as the number of pieces held, the suffix of the newest
  // piece and the notifications so far. The remaining count runs 2, 1, 0.
  for (int call = 1; call <= 3; ++call) {
    f.economy->GivePlayerBlueprint("ball7");
    ASSERT_EQ(f.Player().blueprint.size(), static_cast<std::size_t>(call));
    EXPECT_EQ(f.Player().blueprint.back().BlueprintId, "ball7_piece" + std::to_string(call));
    // The third call adds a piece and also grants the item, yet it must notify once, not twice.
    EXPECT_EQ(c.calls, call) << "one notification per call";
    EXPECT_EQ(f.Player().GetRemainingBlueprint("ball7"), 3 - call);
  }
  EXPECT_TRUE(f.Player().IsOwned("ball7"));
  // With the item owned, a fourth call adds no piece and raises no event.
  f.economy->GivePlayerBlueprint("ball7");
  EXPECT_EQ(c.calls, 3);
  EXPECT_EQ(f.Player().blueprint.size(), 3u);
}

TEST(EconomyBlueprints, AllPiecesHeldButItemNotOwnedStaysUnowned) {
  AppFixture f;
  f.FreshProfile();
  // Pushing the pieces straight into the profile bypasses the call that grants the item along with
  // the last piece. Index 3 has to be the catalog entry of ball7, so reordering the fixture's
  // catalog breaks this set-up.
  for (const auto& piece : f.data->IAP->VI[3].Blueprint) f.Player().blueprint.push_back(piece);
  f.economy->GivePlayerBlueprint("ball7");
  EXPECT_FALSE(f.Player().IsOwned("ball7"));
}

TEST(EconomyItems, SetPlayerItemReplacesTheOwnedListWithoutNotifying) {
  AppFixture f;
  f.FreshProfile();
  // Granted before the counter subscribes, so that its own notification is not counted below.
  f.economy->GivePlayerItem("skin5", true);
  Counter c;
  f.economy->EconomyChanged.Add<&Counter::OnChanged>(&c);
  const std::string storedBefore = f.Stored(Keys::ItemPlayer);
  // The empty list clears the profile only, so memory and store differ from here on.
  f.economy->SetPlayerItem(R"({"listOfItem":[]})");
  EXPECT_TRUE(f.Player().Items.empty());
  EXPECT_EQ(f.Stored(Keys::ItemPlayer), storedBefore) << "an empty list leaves the stored list";
  // The numbers are TypeItem values: 2 is skin1 and 38 is ball1.
  f.economy->SetPlayerItem(R"({"listOfItem":[2,38]})");
  EXPECT_TRUE(f.Player().IsOwned("skin1"));
  EXPECT_TRUE(f.Player().IsOwned("ball1"));
  EXPECT_EQ(c.calls, 0);
  EXPECT_ANY_THROW(f.economy->SetPlayerItem("not json"));
  EXPECT_EQ(f.Player().Items.size(), 2u) << "a bad list raises before the owned list is touched";
}

// Whatever comes in, the balance stays a whole number from what was there up to the largest
// int: sums stop at INT_MAX and negative amounts are refused with a warning.
TEST(EconomyGold, SumsSaturateAndNegativeAmountsAreRefused) {
  struct Case {
    const char* name;
    const char* stored;
    int amount;
    const char* after;
    bool warned;
  };
  // 2147483000 + 647 lands exactly on INT_MAX, while 5000 would pass it. INT_MIN is listed because
  // it has no positive counterpart in an int, so a check that negates the amount would fail on it.
  const Case cases[] = {
      {"reaches the top", "2147483000", 647, "2147483647", false},
      {"passes the top", "2147483000", 5000, "2147483647", false},
      {"at the top", "2147483647", 50, "2147483647", false},
      {"largest amount", "1", INT_MAX, "2147483647", false},
      {"negative", "100", -1, "100", true},
      {"smallest int", "100", INT_MIN, "100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.FreshProfile();
    GameManager::Scurity().Writing(std::string(Keys::Gold), c.stored);
    Counter changed;
    f.economy->EconomyChanged.Add<&Counter::OnChanged>(&changed);
    // The captured log outlives a single case, so an earlier warning would otherwise be found
    // again.
    engine::Log::ClearCapture();
    f.economy->GiveGold(c.amount, true);
    EXPECT_EQ(f.Plain(Keys::Gold), c.after);
    // A payment at the top still notifies, although the balance stays at 2147483647; only a
    // refused amount is silent.
    EXPECT_EQ(changed.calls, c.warned ? 0 : 1);
    bool warned = false;
    for (const auto& line : engine::Log::Captured())
      warned |= line.text.find("GiveGold: a gold amount") != std::string::npos;
    EXPECT_EQ(warned, c.warned);
  }
}

TEST(EconomyGold, AmountsFromDataOrAServerPassTheSameCheck) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  // The whole text has to be a number from 0 to INT_MAX. Blanks around it are accepted, while
  // trailing letters, an exponent and an empty text are not. 2147483648 is the first value too
  // large.
  const Case cases[] = {
      {"350", 350},
      {" 0 ", 0},
      {"2147483647", INT_MAX},
      {"2147483648", std::nullopt},
      {"-5", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    engine::Log::ClearCapture();
    EXPECT_EQ(EconomyScript::CheckedAmount(c.text, "chest reward"), c.expected);
    if (!c.expected) {
      // Stops the test here if nothing was logged, since back() on an empty container is
      // undefined.
      ASSERT_FALSE(engine::Log::Captured().empty());
      EXPECT_NE(engine::Log::Captured().back().text.find("chest reward"), std::string::npos) << "names the origin";
    }
  }
  // Cut down to 32 bits, 5000000000 would become 705032704, a believable amount, so the range has
  // to be checked before narrowing.
  EXPECT_EQ(EconomyScript::CheckedAmount(5'000'000'000LL, "server"), std::nullopt);
  EXPECT_EQ(EconomyScript::CheckedAmount(-1LL, "server"), std::nullopt);
  EXPECT_EQ(EconomyScript::CheckedAmount(0LL, "server"), 0);
}
