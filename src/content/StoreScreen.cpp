/*
 * Builds the menu's store: four pages lying on one another, with the gold counter, the arrows and
 * the close button shared between them. CountCards decides how many cards each page needs, Page
 * creates a page and adds it to the store's list, and Grid fills it with cards. Each page then
 * gets its own script: Sell for characters and balls, GiftScript for gifts and the chest script
 * for prizes. These scripts work on the same cards as the store's own lists. The root is left
 * hidden in `menu.storeUI2`, with the first page ready to show.
 */
#include "content/StoreScreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Catalog.h"
#include "content/OfferScreens.h"
#include "content/Widgets.h"
#include "menu/CharacterUIScript.h"
#include "menu/GiftScript.h"
#include "menu/MainMenuManger.h"
#include "menu/Store2UIScript.h"
#include "menu/StoreSkinAndShieldItem.h"
#include "menu/StoreSkinAndShieldReward.h"
#include "system/Log.h"
#include "engine/Canvas.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"
#include "engine/World.h"
#include "rewards/BestRewardUIScript.h"
#include "rewards/VandrelRewardModel.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using Cards = std::vector<engine::Handle<BestRewardItemScript>>;

const Color kBackground{0.08f, 0.1f, 0.22f, 0.98f};
const Color kCard{0.98f, 0.96f, 0.9f, 1};
const Color kInk{0.12f, 0.14f, 0.24f, 1};
const Color kGold{0.98f, 0.76f, 0.18f, 1};
const Color kBlue{0.25f, 0.55f, 0.95f, 1};
// Partly transparent, so a locked item can still be made out under its veil.
const Color kVeil{0.05f, 0.06f, 0.12f, 0.6f};

constexpr int kColumns = 6;
// The step leaves a gap of 15 between cards. Six columns take 5 * 165 + 150 = 975 units.
constexpr float kCardSize = 150, kCardStep = 165;
// Height of the first row's centre; a page adds an offset when it has more or less above its grid.
constexpr float kGridTop = 470;

// How many cards each page gets: as many as the catalog and the reward list have items for, so
// the shipped data fills every page with no card left over (at most a page's worth).
struct CardCounts {
  int characters = 0, shields = 0, gifts = 0, balloons = 0;
};

// Reads the catalog and the reward list in separate tries, so a failure in one is logged and the
// pages of the other are still filled.
CardCounts CountCards() {
  CardCounts n;
  try {
    for (const VandrelCore::VirtualItem& item : Catalog::Items()) {
      // Among items priced in gold, a skin counts as a character and every other kind as a ball. A
      // blueprint item counts as a gift whatever its kind, and an item in any other currency gets
      // no card.
      if (item.VC == MetaData::VirtualCurrency::Gold)
        ++(item.Item == MetaData::VirtualItem::Skin ? n.characters : n.shields);
      if (item.VC == MetaData::VirtualCurrency::Blueprint) ++n.gifts;
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("store: no catalog, its pages stay empty: ") + e.what());
  }
  try {
    // The load can yield no model without throwing, and the count then stays 0. Entries can be
    // null too, so each is tested before it is asked whether it is an item; currency prizes are
    // not counted.
    if (const auto model = VandrelRewardModel::Load(kChestSlots))
      n.balloons = static_cast<int>(
          std::count_if(model->reward.begin(), model->reward.end(), [](const auto& e) { return e && e->IsItem(); }));
  } catch (const RewardModelError& e) {
    engine::Log::Error(std::string("store: reward list refused, its page stays empty: ") + e.what());
  }
  // Items beyond a page's capacity get no card. A count of 0 is fine and gives an empty page.
  for (int* count : {&n.characters, &n.shields, &n.gifts, &n.balloons}) *count = std::min(*count, kStorePageCards);
  return n;
}

// One card: its face, the item picture or the amount, a veil with a lock while locked, and a
// tick once revealed. `placeholder` is the picture a card shows before it is drawn.
template <class Click>
BestRewardItemScript* Card(engine::World& world, const std::string& name, Transform& page, Vector2 at,
                           const std::string& placeholder) {
  // Only the face gets a unique name; the parts inside are called the same in every card, so look
  // them up through their card.
  engine::Image* face = Picture(world, name.c_str(), page, at, {kCardSize, kCardSize}, "slot", kCard);
  Transform& t = face->transform();
  face->gameObject().AddComponent<engine::Button>();
  auto* card = face->gameObject().AddComponent<BestRewardItemScript>();
  // The component that varies by page: StoreSkinAndShieldReward on the prize page,
  // StoreSkinAndShieldItem on the others.
  face->gameObject().AddComponent<Click>();
  card->background = face;
  GameObject* vi = Widget(world, "ViObject", t, {0, 0}, {kCardSize, kCardSize});
  card->iconImage = Picture(world, "IconImage", vi->transform(), {0, 0}, {112, 112}, placeholder);
  card->viObject = vi;
  GameObject* vc = Widget(world, "VcObject", t, {0, 0}, {kCardSize, kCardSize});
  Picture(world, "VcCoin", vc->transform(), {0, 18}, {80, 80}, "coin");
  card->vcText = Label(world, "VcText", vc->transform(), {0, -48}, 34, "");
  card->vcText->color = kInk;
  card->vcObject = vc;
  // The amount lies over the item picture, so it starts hidden and a new card shows its
  // placeholder.
  vc->SetActive(false);
  // Created after the picture and the amount so that it covers both. It is 8 smaller than the
  // card, which leaves a rim of 4 uncovered, and the lock is its child, so hiding the veil removes
  // both.
  engine::Image* veil = Picture(world, "LockObject", t, {0, 0}, {kCardSize - 8, kCardSize - 8}, "slot", kVeil);
  Picture(world, "LockIcon", veil->transform(), {0, 0}, {70, 70}, "lock", {0.85f, 0.87f, 0.93f, 1});
  card->lockObject = &veil->gameObject();
  engine::Image* tick = Picture(world, "RewardObject", t, {52, 52}, {40, 40}, "circle", {0.3f, 0.8f, 0.35f, 1});
  // In the level's chest this field holds the whole prize; here it is just the tick, so switching
  // it leaves the item picture alone.
  card->rewardObject = &tick->gameObject();
  tick->gameObject().SetActive(false);
  return card;
}

// Returns the cards row by row, so the index in the list is also the number in the card's name,
// such as "CharacterList0".
template <class Click>
Cards Grid(engine::World& world, const char* field, Transform& page, int count, float top,
           const std::string& placeholder = {}) {
  Cards cards;
  for (int k = 0; k < count; ++k) {
    // Centres the columns on x 0 by taking off half of the five steps between them. Card 0 lands
    // at -2.5 * 165 = -412.5; card 7 is column 1 of row 1, at x -247.5 and 165 below the top.
    const float x = (static_cast<float>(k % kColumns) - (kColumns - 1) / 2.0f) * kCardStep;
    const float y = top - kCardStep * static_cast<float>(k / kColumns);
    cards.emplace_back(Card<Click>(world, field + std::to_string(k), page, {x, y}, placeholder));
  }
  return cards;
}

engine::Button* Button(engine::World& world, const char* name, Transform& parent, Vector2 at, Vector2 size,
                       std::string caption, Color colour) {
  engine::Button* b = TextButton(world, name, parent, at, size, std::move(caption));
  // Colours the button's own face, so the Image must sit on the same object as the button.
  b->gameObject().GetComponent<engine::Image>()->color = colour;
  return b;
}

GameObject* Page(engine::World& world, Store2UIScript& store, Transform& root, const char* title) {
  // The number is the list's size before this page is added, so the first page is "StoreUIList0".
  // The order of the calls to Page is therefore the order of the pages.
  const std::string name = "StoreUIList" + std::to_string(store.storeUIList.size());
  GameObject* page = Widget(world, name.c_str(), root, {0, 0}, engine::Canvas::kDefaultReferenceResolution);
  engine::Text* t = Label(world, (name + "Title").c_str(), page->transform(), {0, 740}, 72, title);
  t->color = Color::White();
  t->bold = true;
  store.storeUIList.emplace_back(page);
  return page;
}

engine::Image* CurrentPicture(engine::World& world, const char* name, Transform& page, Vector2 at) {
  return Picture(world, name, page, at, {150, 150}, "");
}

// A page that sells its cards: the highlight faces, the buy and the advertisement buttons.
void Sell(engine::World& world, GameObject& page, const Cards& cards) {
  auto* seller = page.AddComponent<CharacterUIScript>();
  // These are handles to the cards the store's list already holds, so a change made to a card
  // through one list shows in the other.
  seller->rewardList = cards;
  seller->selectReward = "slot_selected";
  seller->defualtReward = "slot";
  // The same colour the button is created with; change both together. The captions take their
  // amounts from the script's constants, so the text follows a change of price.
  seller->buyColour = kGold;
  seller->buyButton = Button(world, "BuyButton", page.transform(), {-230, -470}, {420, 130},
                             "BUY  " + std::to_string(CharacterUIScript::kPrice), kGold);
  seller->watchColour = kBlue;
  seller->watchAdsButton = Button(world, "WatchAdsButton", page.transform(), {230, -470}, {420, 130},
                                  "+" + std::to_string(CharacterUIScript::kAdvertisementGold) + " (VIDEO)", kBlue);
}

}  // namespace

void BuildStoreScreen(engine::World& world, Transform& canvas, MainMenuManger& menu) {
  // Counted once, when the screen is built; the number of cards does not follow later changes to
  // the catalog.
  const CardCounts counts = CountCards();
  GameObject* root = ScreenPanel(world, "StoreUI2", canvas, kBackground);
  Transform& t = root->transform();
  auto* store = root->AddComponent<Store2UIScript>();
  store->defultSprite = "slot";
  store->selectSprite = "slot_orange";

  // The gold to spend, just over the buy button (the menu's own counter stays in its corner).
  Picture(world, "StoreGoldIcon", t, {-60, -360}, {70, 70}, "coin");
  // Hangs on the root and not on a page, so one counter serves all pages.
  store->goldText = Label(world, "GoldText", t, {150, -360}, 52, "0");
  store->goldText->color = kGold;
  store->goldText->bold = true;
  store->goldText->alignment = engine::Text::Alignment::Left;
  store->goldText->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {340, 84};

  // Characters for gold.
  GameObject* characters = Page(world, *store, t, "CHARACTERS");
  store->CurrentCharacter1 = CurrentPicture(world, "CurrentCharacter1", characters->transform(), {0, 600});
  store->characterList =
      Grid<StoreSkinAndShieldItem>(world, "CharacterList", characters->transform(), counts.characters, kGridTop);
  // Needs the finished grid, since it hands the cards on to the selling script.
  Sell(world, *characters, store->characterList);

  // Balls for gold.
  GameObject* shields = Page(world, *store, t, "BALLS");
  // Starts 120 higher, at 590, because this page has no picture of the current item above its
  // cards.
  store->shieldList =
      Grid<StoreSkinAndShieldItem>(world, "ShieldList", shields->transform(), counts.shields, kGridTop + 120);
  Sell(world, *shields, store->shieldList);

  // Gifts: won with blueprint pieces after a level, put on here.
  GameObject* gifts = Page(world, *store, t, "GIFTS");
  store->CurrentCharacter3 = CurrentPicture(world, "CurrentCharacter3", gifts->transform(), {0, 600});
  store->giftList = Grid<StoreSkinAndShieldItem>(world, "GiftList", gifts->transform(), counts.gifts, kGridTop);
  Label(world, "GiftHint", gifts->transform(), {0, -470}, 40, "Collect blueprint pieces after a level to unlock these")
      ->color = Color::White();
  // Takes the place of Sell here: the page has no buy or video button, and its cards get the same
  // two highlight sprites.
  auto* gift = gifts->AddComponent<GiftScript>();
  gift->rewardList = store->giftList;
  gift->selectReward = "slot_selected";
  gift->defualtReward = "slot";

  // The item prizes of the balloon chests, with the balloons held.
  GameObject* balloons = Page(world, *store, t, "CHEST PRIZES");
  store->CurrentCharacter4 = CurrentPicture(world, "CurrentCharacter4", balloons->transform(), {-300, 600});
  store->CurrentShield4 = CurrentPicture(world, "CurrentShield4", balloons->transform(), {300, 600});
  // Starts at 330, so the first row's upper edge is at 405 and clears the chest's balloons, which
  // reach down to 460.
  store->balloonList = Grid<StoreSkinAndShieldReward>(world, "BalloonList", balloons->transform(), counts.balloons,
                                                      kGridTop - 140, "gift");

  // Buttons on top of the pages.
  store->leftButton = Button(world, "LeftButton", t, {-440, 740}, {130, 130}, "<", Color::White());
  store->rightButton = Button(world, "RightButton", t, {440, 740}, {130, 130}, ">", Color::White());
  store->closeButton = Button(world, "CloseButton", t, {0, -660}, {420, 130}, "BACK", kBlue);

  // The chest in its store role: the balloons held and the unlocks, and its close leaves the store.
  auto* chest = balloons->AddComponent<BestRewardUIScript>();
  chest->unlockText = Label(world, "UnlockText", balloons->transform(), {0, 600}, 48, "Unlock 0/3");
  chest->unlockText->color = Color::White();
  chest->selectBallon = "balloon_full";
  chest->defualtBallon = "balloon_empty";
  for (int k = 0; k < 3; ++k)
    chest->balloonList.emplace_back(Picture(world, ("ChestBalloon" + std::to_string(k + 1)).c_str(),
                                            balloons->transform(), {-90.0f + 90.0f * static_cast<float>(k), 500},
                                            {70, 80}, "balloon_empty"));
  // The chest shares the store's prize cards and its close button, so both must have been created
  // by now.
  chest->rewardList = store->balloonList;
  chest->closeButton = store->closeButton;
  engine::Handle<Store2UIScript> screen = store;
  // The handle is tested when the chest calls this, so the call does nothing once the handle is
  // empty.
  chest->hideStore = [screen] {
    if (screen) screen->CloseOnClick();
  };

  // Starts at 1 to leave page 0, the characters, as the one in view.
  for (std::size_t k = 1; k < store->storeUIList.size(); ++k) store->storeUIList[k]->SetActive(false);
  // Hides the root alone; the pages keep their own states, so showing the root again brings up the
  // active page.
  root->SetActive(false);
  menu.storeUI2 = root;
}

}  // namespace content
