// The store screen of scene "Main" over the real scenes, catalog and reward list: opened from the
// menu, its pages filled in catalog order, the ring, putting items on, the purchase (decided and
// saved at the press, shown for 3.5 s) and the 350-gold advertisement, and the chest's part in it.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "driver/HeadlessDriver.h"
#include "InProcessGame.h"
#include "RunBendshot.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/Scenes.h"
#include "menu/CharacterUIScript.h"
#include "menu/MainMenuManger.h"
#include "menu/Store2UIScript.h"
#include "system/Base64.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "system/PrefsStore.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "engine/World.h"
#include "rewards/BestRewardUIScript.h"
#include "rewards/VandrelRewardController.h"
#include "services/VandrelAdsManager.h"
#include "support/Frames.h"

using testing_support::FramesIn;
using testing_support::StepSeconds;
using testing_support::StepUntil;

using testing_support::TempDir;

namespace {

using Cards = std::vector<engine::Handle<BestRewardItemScript>>;

// The game in this process, at the menu of a fresh installation, with its store.
struct StoreGame : scenario::InProcessGame {
  StoreGame() : InProcessGame(3) {
    // The store exists only once the menu has loaded, so the constructor steps frames until the
    // menu's instance has its store object, giving up after 20 seconds' worth. The tests then
    // dereference both without checking.
    EXPECT_TRUE(StepUntil(
        world(), [] { return MainMenuManger::instance && MainMenuManger::instance->storeUI2; }, FramesIn(20)));
    StepSeconds(world(), 0.1);
  }
  // Gives false when no object of that name is found, otherwise the button's own answer. The name
  // is looked up at each call, so after a page turn "BuyButton" can reach the button of the page
  // now shown. The object must carry a Button, as the component is used unchecked.
  bool Press(const std::string& name) {
    engine::GameObject* o = world().Find(name);
    return o && o->GetComponent<engine::Button>()->Press();
  }
  Store2UIScript& Open() {
    EXPECT_TRUE(Press("ButtonOpenStore"));
    return store();
  }
  Store2UIScript& store() { return *MainMenuManger::instance->storeUI2->GetComponent<Store2UIScript>(); }
  // Valid for pages that carry a CharacterUIScript, since the component is dereferenced unchecked.
  // The tests use pages 0 (characters) and 1 (balls); page 3, the chest prizes, is read as a
  // BestRewardUIScript instead.
  CharacterUIScript& seller(int page) {
    return *store().storeUIList[static_cast<std::size_t>(page)]->GetComponent<CharacterUIScript>();
  }
  MinePlayer& player() { return *GameManager::Player; }
  // Gives the difference rather than writing the field, so the change passes through the economy
  // and the balance ends at exactly `gold`. From the 1500 of a fresh start, SetGold(2499) gives
  // 999 and SetGold(6000) gives 4500.
  void SetGold(int gold) { EconomyScript::Instance->GiveGold(gold - player().Gold, true); }
  // Grants the item but does not refill the pages. Call FullStoreList or FullGiftList afterwards,
  // before reading a card's isOpen or pressing the card.
  void Own(const std::string& id) { EconomyScript::Instance->GivePlayerItem(id, true); }
  // Index of the active page, or -1 when none is active.
  int ShownPage() {
    int shown = -1;
    for (std::size_t k = 0; k < store().storeUIList.size(); ++k)
      if (store().storeUIList[k]->activeSelf()) {
        // `shown` still holds -1 unless an earlier page in the list was active too, so a second
        // active page fails here.
        EXPECT_EQ(shown, -1) << "one page at a time";
        shown = static_cast<int>(k);
      }
    return shown;
  }
};

std::vector<std::string> Ids(const Cards& cards) {
  std::vector<std::string> ids;
  for (const auto& c : cards) ids.push_back(c->VI.ItemID);
  return ids;
}

int LockedCount(const Cards& cards) {
  int n = 0;
  for (const auto& c : cards) n += c->isOpen ? 0 : 1;
  return n;
}

std::string Background(const BestRewardItemScript& card) { return card.background->sprite; }

// --- script runs --------------------------------------------------------------------------

using scenario::Count;
using scenario::ScriptRun;

// One complete run of the game on the folder. Calls with the same `tmp` share its saved data,
// which is how a test checks in a second run what the first one stored.
ScriptRun Bendshot(const TempDir& tmp, const std::string& script, std::vector<std::string> extra = {}) {
  return scenario::RunScript(tmp.Path(), script, std::move(extra));
}

// The stored texts go through the secure store, which keeps them as Base64.
std::string Plain(const std::string& stored) {
  // Text that does not decode as Base64 comes back unchanged. For example "MA==" gives "0".
  const auto bytes = engine::Base64Decode(stored);
  return bytes ? std::string(bytes->begin(), bytes->end()) : stored;
}

// The game seconds of the first trace line holding `piece`.
double TimeOf(const std::string& trace, const std::string& piece) {
  // The result is -1 when the piece is absent, or when no time stands before it on its line.
  const std::size_t at = trace.find(piece);
  if (at == std::string::npos) return -1;
  // On the first line rfind finds no newline and returns npos; adding 1 wraps that to 0, the start
  // of the trace.
  const std::size_t line = trace.rfind('\n', at) + 1;
  std::smatch m;
  // The text is cut off where the piece begins, so the "t" field has to come before the piece in
  // the trace line.
  const std::string text = trace.substr(line, at - line);
  return std::regex_search(text, m, std::regex(R"("t":([0-9.]+))")) ? std::stod(m[1]) : -1;
}

// The scripts that press store buttons start with this, because a press needs the menu to be up.
constexpr char kToMenu[] = "until scene Main 10\nuntil event V2_MainScene 2\n";

}  // namespace

TEST(StoreScript, ABuyIsSavedAtThePressRevealed3Point5sLaterAndItsCardPutsTheCharacterOn) {
  TempDir tmp;
  ASSERT_EQ(Bendshot(tmp, "", {"--seconds", "3"}).code, 0);  // the first run's defaults

  // 2500 gold, written as the economy stores it.
  const std::string gold = "pref string Gold " + engine::Base64Encode(std::string_view("2500")) + "\n";
  // The gold line stands before the wait for the menu, so the balance is in place when the store
  // opens. The closing wait of 4 seconds outlasts the 3.5 second reveal, so its log line gets into
  // the trace.
  const ScriptRun buy = Bendshot(tmp, gold + kToMenu + "press ButtonOpenStore\npress BuyButton\nwait 4\n");
  ASSERT_EQ(buy.code, 0) << buy.err;
  std::smatch m;
  // The test does not assume which character is won: the log line supplies both the item id and
  // the name of its card, and the later checks are built from these.
  ASSERT_TRUE(std::regex_search(buy.trace, m,
                                std::regex(R"(Store: bought (skin\d+) for 2500 gold \(card (CharacterList\d+)\))")));
  const std::string id = m[1], card = m[2];
  const double pressed = TimeOf(buy.trace, R"("kind":"press","name":"BuyButton")");
  // 2500 - 2500 leaves 0, and "MA==" is the Base64 form of "0".
  EXPECT_DOUBLE_EQ(TimeOf(buy.trace, R"("key":"Gold","value":"MA==")"), pressed) << "0 gold stored at the press";
  EXPECT_DOUBLE_EQ(TimeOf(buy.trace, R"("key":"ItemPlayer")"), pressed) << "the item stored at the press";
  // The reveal falls on a frame, so it may be off by one frame of 1/60 s; the extra 1e-9 absorbs
  // rounding.
  EXPECT_NEAR(TimeOf(buy.trace, "Store: " + id + " revealed") - pressed, 3.5, 1.0 / 60 + 1e-9);

  // A second start on the same folder. Locked cards ignore presses, so the character can go on
  // only if the purchase was saved and loaded again.
  const ScriptRun wear = Bendshot(tmp, std::string(kToMenu) + "press ButtonOpenStore\npress " + card + "\n");
  ASSERT_EQ(wear.code, 0) << wear.err;
  EXPECT_NE(wear.trace.find(R"("key":"CurrentPlayer","value":")" + engine::Base64Encode(std::string_view(id)) + "\""),
            std::string::npos);
  EXPECT_NE(wear.trace.find("the preview character wears " + id), std::string::npos)
      << wear.trace.substr(wear.trace.size() - 2000);
}

TEST(StoreScript, QuittingRightAfterThePressKeepsTheGoldTakenAndTheItemGiven) {
  TempDir tmp;
  ASSERT_EQ(Bendshot(tmp, "", {"--seconds", "3"}).code, 0);
  const std::string gold = "pref string Gold " + engine::Base64Encode(std::string_view("2500")) + "\n";
  // Quitting 0.1 s after the press is far short of the 3.5 s reveal, so whatever is found on disk
  // was saved by the press itself.
  const ScriptRun buy = Bendshot(tmp, gold + kToMenu + "press ButtonOpenStore\npress BuyButton\nwait 0.1\nquit\n");
  ASSERT_EQ(buy.code, 0) << buy.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(buy.trace, m, std::regex(R"(Store: bought (skin\d+))")));

  auto store = engine::PrefsStore::Open(tmp / "data");
  EXPECT_EQ(Plain(store->GetString("Gold")), "0");
  // The closing quote belongs to the search: without it, skin1 would also match skin12.
  EXPECT_NE(Plain(store->GetString("ItemPlayer")).find("\"ItemID\":\"" + m[1].str() + "\""), std::string::npos);
}

TEST(StoreScript, TheAdvertisementPays350OncePerWatchedAdvertisementAndNothingForAClosedOne) {
  TempDir tmp;
  ASSERT_EQ(Bendshot(tmp, "", {"--seconds", "3"}).code, 0);  // 1500 gold
  // The three presses are finish, close, finish. The balance goes 1500 + 350 = 1850, stays there
  // for the closed advertisement, then 1850 + 350 = 2200.
  const ScriptRun r =
      Bendshot(tmp, std::string(kToMenu) +
                        "press ButtonOpenStore\nwait 1.5\npress WatchAdsButton\nad finish\nwait 1.5\n"
                        "press WatchAdsButton\nad close\nwait 1.5\npress WatchAdsButton\nad finish\nwait 0.5\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto stored = [](int gold) {
    return R"("key":"Gold","value":")" + engine::Base64Encode(std::string_view(std::to_string(gold))) + "\"";
  };
  // Counts writes of the key whatever the value, so a closed advertisement that saved an unchanged
  // balance would fail here as well.
  EXPECT_EQ(Count(r.trace, R"("key":"Gold")"), 2u) << "two watched, one closed";
  EXPECT_EQ(Count(r.trace, stored(1850)), 1u);
  EXPECT_EQ(Count(r.trace, stored(2200)), 1u);
  EXPECT_EQ(Count(r.trace, R"("kind":"ad","what":"reward")"), 2u);
}

// --- in the process -----------------------------------------------------------------------

TEST(StoreScreen, TheShippedCatalogFillsEveryPageWithNoCardLeftOver) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  ASSERT_TRUE(store.filled());
  // A card counts as filled when it has a catalog item id or a chest reward; the cards of the
  // chest page are tied to their prize through balloonReward.
  const auto noEmptyCard = [](const Cards& cards) {
    for (const auto& c : cards)
      if (c->VI.ItemID.empty() && !c->balloonReward) return false;
    return true;
  };
  // These sizes count the cards, filled or not, so they have to be read together with the check
  // for empty cards below.
  EXPECT_EQ(store.characterList.size(), 30u);
  EXPECT_EQ(store.shieldList.size(), 36u);
  EXPECT_EQ(store.giftList.size(), 12u);
  EXPECT_EQ(store.balloonList.size(), 15u);
  for (const Cards* cards : {&store.characterList, &store.shieldList, &store.giftList, &store.balloonList})
    EXPECT_TRUE(noEmptyCard(*cards));
  // Only the first-run defaults are owned: one character and one ball.
  EXPECT_EQ(LockedCount(store.characterList), 29);
  // 36 balls less the owned one leaves 35. No gift or chest prize is owned at the start, so those
  // lists are locked in full.
  EXPECT_EQ(LockedCount(store.shieldList), 35);
  EXPECT_EQ(LockedCount(store.giftList), 12);
  EXPECT_EQ(LockedCount(store.balloonList), 15);
  EXPECT_EQ(Background(*store.characterList[0]), store.selectSprite) << "the current character's card";
  EXPECT_EQ(Background(*store.characterList[1]), store.defultSprite);
}

TEST(StoreScreen, FillingFollowsCatalogOrderAndLeavesSurplusItemsOut) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  // Filling writes into the cards that are present, so shortening the lists and filling again
  // shows what happens when items outnumber cards.
  store.characterList.resize(7);  // fewer cards than gold characters
  store.giftList.resize(2);
  store.FullStoreList();
  store.FullGiftList();
  // skin7 is won with blueprint pieces, so the gold page skips it.
  EXPECT_EQ(Ids(store.characterList),
            (std::vector<std::string>{"skin1", "skin2", "skin3", "skin4", "skin5", "skin6", "skin8"}));
  EXPECT_EQ(Ids(store.giftList), (std::vector<std::string>{"skin7", "skin12"}));
  EXPECT_EQ(store.shieldList.front()->VI.ItemID, "ball1");
  // The last of the 36 cards holds ball41, not ball36: a card's position cannot be worked out from
  // the number in the id.
  EXPECT_EQ(store.shieldList.back()->VI.ItemID, "ball41");
}

TEST(StoreScreen, TheRingOfPagesWrapsBothWays) {
  StoreGame g;
  g.Open();
  ASSERT_EQ(g.ShownPage(), 0);
  // RightButton steps the page index down and LeftButton steps it up, over four pages: 0
  // characters, 1 balls, 2 gifts, 3 chest prizes.
  ASSERT_TRUE(g.Press("RightButton"));
  EXPECT_EQ(g.ShownPage(), 3) << "before the first page comes the last";
  ASSERT_TRUE(g.Press("LeftButton"));
  EXPECT_EQ(g.ShownPage(), 0) << "after the last page comes the first";
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(g.Press("LeftButton"));
    // Four steps forward from page 0 visit 1, 2, 3 and then 4 % 4 = 0.
    EXPECT_EQ(g.ShownPage(), k % 4);
  }
}

TEST(StoreScreen, LockedCardsIgnoreTapsAndARevealedBallGoesOnTheCardAndThePreview) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  ASSERT_TRUE(g.Press("LeftButton"));  // the balls
  const std::string before = g.player().GetCurrantBall().ItemID;
  // Card names count from 0, so ShieldList4 is the fifth card and holds ball5.
  ASSERT_TRUE(g.Press("ShieldList4"));
  EXPECT_EQ(g.player().GetCurrantBall().ItemID, before) << "a locked card does nothing";

  g.Own("ball5");
  store.FullStoreList();
  ASSERT_TRUE(store.shieldList[4]->isOpen);
  ASSERT_TRUE(g.Press("ShieldList4"));
  EXPECT_EQ(g.player().GetCurrantBall().ItemID, "ball5");
  // The selection mark has to move: the new card gains it and the card of the first ball loses it.
  EXPECT_EQ(Background(*store.shieldList[4]), store.selectSprite);
  EXPECT_EQ(Background(*store.shieldList[0]), store.defultSprite);
  MainMenuManger& menu = *MainMenuManger::instance;
  ASSERT_TRUE(menu.CurrentPlayerBall);
  EXPECT_EQ(menu.CurrentPlayerBall->name(), "ball5") << "the preview's ball is replaced at once";
  EXPECT_EQ(store.CurrentShield4->sprite, "ball5");
}

TEST(StoreScreen, TheAdvertisementButtonIsGreyWhileNoVideoIsReady) {
  StoreGame g;
  g.Open();
  CharacterUIScript& seller = g.seller(0);
  const auto face = [&] { return seller.watchAdsButton->gameObject().GetComponent<engine::Image>()->color; };
  ASSERT_TRUE(StepUntil(
      g.world(), [] { return VandrelAdsManager::instance->IsRewardedAdReady(); }, FramesIn(10)));
  // A few more frames after the video is ready, so that the page can repaint its button before the
  // colour is read.
  StepSeconds(g.world(), 0.05);
  EXPECT_EQ(face(), seller.watchColour);
  // Has to come before the press, because the load that follows the video must already find
  // nothing.
  engine::ServiceKits::Current().adKit().SetFillProbability(0);
  ASSERT_TRUE(g.Press("WatchAdsButton"));  // the loaded video plays; the next load finds none
  StepSeconds(g.world(), 8);
  ASSERT_FALSE(VandrelAdsManager::instance->IsRewardedAdReady());
  EXPECT_EQ(face(), seller.buyDisabledColour);
  // A press now only asks for a load: nothing is left listening for a reward it cannot bring.
  const int gold = g.player().Gold;
  ASSERT_TRUE(g.Press("WatchAdsButton"));
  EXPECT_FALSE(VandrelAdsManager::instance->OnUserEarnedReward.Contains<&CharacterUIScript::OnEarndReward>(&seller));
  StepSeconds(g.world(), 1);
  EXPECT_EQ(g.player().Gold, gold);
}

TEST(StoreScreen, ABuyNeeds2500GoldTakesItAtOnceSavesTheItemAndRevealsIt3Point5sLater) {
  struct Case {
    int gold;
    bool bought;
  };
  // One below the price, exactly the price, and above it: 2499 stays as it is, 2500 leaves 0 and
  // 2600 leaves 100.
  for (const Case c : {Case{2499, false}, Case{2500, true}, Case{2600, true}}) {
    SCOPED_TRACE(c.gold);
    // Built anew for each case, so items and gold from one purchase do not reach the next.
    StoreGame g;
    Store2UIScript& store = g.Open();
    g.SetGold(c.gold);
    const int owned = static_cast<int>(g.player().Items.size());
    ASSERT_TRUE(g.Press("BuyButton"));
    EXPECT_EQ(g.player().Gold, c.bought ? c.gold - 2500 : c.gold);
    EXPECT_EQ(Plain(engine::PrefsStore::Current().GetString("Gold")), std::to_string(g.player().Gold));
    EXPECT_EQ(static_cast<int>(g.player().Items.size()), owned + (c.bought ? 1 : 0));
    EXPECT_EQ(g.world().Find("GoldText")->GetComponent<engine::Text>()->text, std::to_string(g.player().Gold));
    if (!c.bought) {
      EXPECT_FALSE(g.seller(0).Buying());
      continue;
    }
    // A granted item is appended, so the last entry is the one just won.
    const std::string won = g.player().Items.back().ItemID;
    const auto card = std::find_if(store.characterList.begin(), store.characterList.end(),
                                   [&](const auto& k) { return k->VI.ItemID == won; });
    ASSERT_NE(card, store.characterList.end());
    StepSeconds(g.world(), 3.4);
    EXPECT_FALSE((*card)->isOpen) << "still hidden by the highlight";
    EXPECT_TRUE(g.seller(0).Buying());
    // 3.4 + 0.15 = 3.55 s, just past the reveal at 3.5 s.
    StepSeconds(g.world(), 0.15);
    EXPECT_TRUE((*card)->isOpen) << "revealed on the eighth tick";
    EXPECT_FALSE(g.seller(0).Buying());
  }
}

TEST(StoreScreen, APressIsRefusedBeforeAnyGoldIsTakenWhenNothingIsLeftToWinOrWhileABuyShows) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  g.SetGold(6000);
  ASSERT_TRUE(g.Press("BuyButton"));
  ASSERT_EQ(g.player().Gold, 3500);
  // The 3500 left would pay for another purchase, so this refusal comes from the running one and
  // not from a lack of gold.
  ASSERT_TRUE(g.Press("BuyButton"));
  EXPECT_EQ(g.player().Gold, 3500) << "one purchase at a time";
  StepSeconds(g.world(), 4);

  for (const auto& card : store.characterList) g.Own(card->VI.ItemID);
  // The order matters: refilling opens the cards of the items just granted, and the button is
  // refreshed after that, when no locked card remains.
  store.FullStoreList();
  g.seller(0).RefreshBuyButton();
  // Counted after the grants, so the comparison below covers the press alone.
  const auto items = g.player().Items.size();
  ASSERT_TRUE(g.Press("BuyButton"));
  EXPECT_EQ(g.player().Gold, 3500) << "nothing to win, nothing taken";
  EXPECT_EQ(g.player().Items.size(), items);
  const engine::Image* face = g.world().Find("BuyButton")->GetComponent<engine::Image>();
  EXPECT_EQ(face->color, g.seller(0).buyDisabledColour) << "the button looks disabled";
  ASSERT_TRUE(g.Press("LeftButton"));
  // Looked up again instead of reusing `face`, which still points at the button of the first page.
  EXPECT_EQ(g.world().Find("BuyButton")->GetComponent<engine::Image>()->color, g.seller(1).buyColour)
      << "the balls are still to win";
}

TEST(StoreScreen, LeavingTheStoreDuringTheHighlightRevealsTheCardAtOnce) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  g.SetGold(2500);
  ASSERT_TRUE(g.Press("BuyButton"));
  const std::string won = g.player().Items.back().ItemID;
  // One second in, the highlight is still running, so the reveal checked below comes from closing
  // the store.
  StepSeconds(g.world(), 1);
  ASSERT_TRUE(g.Press("CloseButton"));
  EXPECT_FALSE(store.gameObject().activeSelf());
  EXPECT_FALSE(g.seller(0).Buying());
  for (const auto& card : store.characterList) {
    if (card->VI.ItemID == won) {
      EXPECT_TRUE(card->isOpen);
    }
  }
  // 1 + 3 = 4 s passes the moment at which the reveal would have come.
  StepSeconds(g.world(), 3);  // no tick is left to fire on a hidden page
  EXPECT_EQ(g.player().Gold, 0);
}

TEST(StoreScreen, CurrentCharacter3ShowsTheCurrentCharacterWhenItIsAGiftItem) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  EXPECT_FALSE(store.CurrentCharacter3->gameObject().activeSelf()) << "skin1 and ball1 are not gift items";
  g.Own("skin7");  // as the last blueprint piece grants it
  store.FullGiftList();
  ASSERT_TRUE(store.giftList[0]->isOpen);
  // Two steps back from page 0 go through 3 to 2.
  ASSERT_TRUE(g.Press("RightButton"));
  ASSERT_TRUE(g.Press("RightButton"));  // the gifts
  ASSERT_TRUE(g.Press("GiftList0"));
  EXPECT_EQ(g.player().GetCurrantPlayer().ItemID, "skin7");
  EXPECT_TRUE(store.CurrentCharacter3->gameObject().activeSelf());
  EXPECT_EQ(store.CurrentCharacter3->sprite, "skin7");
  EXPECT_EQ(store.CurrentCharacter1->sprite, "skin7");
  EXPECT_EQ(Background(*store.giftList[0]), store.selectSprite);
  // The mark is cleared across pages: choosing a gift takes it off the character page's first
  // card.
  EXPECT_EQ(Background(*store.characterList[0]), store.defultSprite);
  EXPECT_FALSE(store.CurrentCharacter4->gameObject().activeSelf()) << "no chest prize is current";
}

TEST(StoreScreen, TheChestInTheStoreNeverFillsItsSlotsAndItsCloseLeavesTheStore) {
  StoreGame g;
  // This count and the opened mark below are written before the store opens, so the pages are
  // filled from them; the 2 reappears in "Unlock 2/3".
  engine::PrefsStore::Current().SetInt("CountBalloon", 2);
  // Chest 1's character prize has been opened.
  const auto& list = VandrelRewardController::instance->reward;
  // The first item prize in the list is also the first card of the page, so BalloonList0 is the
  // opened prize and BalloonList1 an unopened one.
  const auto prize = std::find_if(list.begin(), list.end(), [](const auto& e) { return e->IsItem(); });
  ASSERT_NE(prize, list.end());
  engine::PrefsStore::Current().SetString((*prize)->OpenedKey(), "1");
  Store2UIScript& store = g.Open();
  ASSERT_TRUE(g.Press("RightButton"));  // the chest prizes
  StepSeconds(g.world(), 0.1);

  BestRewardUIScript& chest = *store.storeUIList[3]->GetComponent<BestRewardUIScript>();
  // The cards keep the whole list's item prizes, in list order, not one chest's.
  std::vector<std::shared_ptr<BalloonReward>> items;
  for (const auto& e : list)
    if (e->IsItem()) items.push_back(e);
  ASSERT_EQ(store.balloonList.size(), items.size());
  // Compares shared pointers, so each card must hold the very reward object of the list and not an
  // equal copy.
  for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ(store.balloonList[k]->balloonReward, items[k]) << k;
  for (const auto& card : store.balloonList) EXPECT_TRUE(card->gameObject().activeSelf());
  EXPECT_EQ(chest.unlockText->text, "Unlock 2/3");
  EXPECT_FALSE(g.world().Find("UnLockButton"));

  // An unopened prize does nothing; the opened one goes on.
  const std::string current = g.player().GetCurrantPlayer().ItemID;
  ASSERT_TRUE(g.Press("BalloonList1"));
  EXPECT_EQ(g.player().GetCurrantBall().ItemID, "ball1");
  ASSERT_TRUE(g.Press("BalloonList0"));
  const std::string opened(*MetaData::ToName((*prize)->VI));
  EXPECT_EQ(g.player().GetCurrantPlayer().ItemID, opened);
  // Guards the check above: if the prize were already the current character, the press would prove
  // nothing.
  EXPECT_NE(opened, current);
  EXPECT_TRUE(store.CurrentCharacter4->gameObject().activeSelf());
  EXPECT_EQ(Background(*store.balloonList[0]), store.selectSprite);

  chest.MoveToWin();
  EXPECT_FALSE(store.gameObject().activeSelf()) << "the chest's way on leaves the store";
  // After the chest has closed the store, it must still open and close from its own buttons.
  EXPECT_TRUE(g.Press("ButtonOpenStore"));
  EXPECT_TRUE(g.Press("CloseButton"));
  EXPECT_FALSE(store.gameObject().activeSelf());
}

TEST(StoreScreen, ACurrencyCardShowsTheAmountTheCatalogGivesIt) {
  StoreGame g;
  Store2UIScript& store = g.Open();
  BestRewardItemScript& card = *store.characterList[1];
  card.VI.Category = MetaData::Category::VirtualCurrency;
  card.VI.Amount = 750;
  // SetReward draws the card from its VI, so the category and amount are set first. A currency
  // card swaps the item view for the currency view and shows 750.
  store.SetReward(card);
  EXPECT_TRUE(card.vcObject->activeSelf());
  EXPECT_FALSE(card.viObject->activeSelf());
  EXPECT_EQ(card.vcText->text, "750");
}
