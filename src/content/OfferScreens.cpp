/*
 * Builds the screens a level may show after a win, and the lose panel's two buttons, as widgets
 * under existing parents. Each builder makes a hidden root panel, attaches the script that drives
 * it, puts the created widgets into that script's fields and stores the script in the matching
 * field of `level`, which is how the level reaches it. BuildOfferScreens creates the reward
 * controller first and then calls the builders in turn. The controller and the chest grid take
 * their slot count from the same constant, and the chest acts on the rest of the level through
 * callbacks set here.
 */
#include "content/OfferScreens.h"

#include <string>

#include "content/Widgets.h"
#include "level/BalloonInGameManager.h"
#include "level/CollectMissedUI.h"
#include "level/GameManger.h"
#include "level/ScalebigbongScript.h"
#include "level/SurpiseBoxUI.h"
#include "level/UnluckUIScript.h"
#include "menu/StoreSkinAndShieldReward.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"
#include "engine/World.h"
#include "rewards/BestRewardUIScript.h"
#include "rewards/VandrelRewardController.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;

// The alpha of 0.6 keeps the level visible, darkened, behind a dialog.
const Color kDim{0, 0, 0, 0.6f};
const Color kCard{0.98f, 0.96f, 0.9f, 1};
const Color kInk{0.12f, 0.14f, 0.24f, 1};

// Finds the text by position: the button's first child must be its caption. A button without
// children gives null, so a caller has to allow for that.
engine::Text* Caption(engine::Button& button) {
  return button.gameObject().transform().childCount() > 0
             ? button.gameObject().transform().GetChild(0)->gameObject().GetComponent<engine::Text>()
             : nullptr;
}

// The dialog frame shared by both offers: a card, the message, OK and cancel.
template <class Dialog>
Dialog* BuildDialog(engine::World& world, engine::Transform& canvas, const char* name, const std::string& prefix,
                    const char* ok, const char* cancel, const std::string& message) {
  // Only the root gets `name`; the parts get `prefix`, so the two dialogs' buttons keep different
  // names under one canvas, such as "UnLuckButtonOk" and "CollectMissedButtonOk".
  GameObject* root = HiddenScreenPanel(world, name, canvas, kDim);
  engine::Image* card =
      Picture(world, (prefix + "Card").c_str(), root->transform(), {0, 0}, {900, 1000}, "panel", kCard);
  // Everything below hangs on the card, so its positions are offsets within the card. The builders
  // that extend a dialog work in the same coordinates.
  engine::Transform& t = card->transform();
  // Any type used as Dialog must have the five fields filled below, spelled exactly like this.
  auto* dialog = root->AddComponent<Dialog>();
  dialog->TextMessge = Label(world, (prefix + "TextMessge").c_str(), t, {0, 60}, 54, message);
  dialog->TextMessge->color = kInk;
  dialog->ButtonOk = TextButton(world, (prefix + "ButtonOk").c_str(), t, {0, -250}, {560, 140}, ok);
  dialog->ButtonCancle = TextButton(world, (prefix + "ButtonCancle").c_str(), t, {0, -410}, {560, 110}, cancel);
  // The captions are children of the buttons, so both buttons must be in place before this lookup.
  dialog->TextOkButon = Caption(*dialog->ButtonOk);
  dialog->TextCancleButton = Caption(*dialog->ButtonCancle);
  return dialog;
}

void BuildSurpriseBox(engine::World& world, engine::Transform& canvas, GameManger& level) {
  GameObject* root = HiddenScreenPanel(world, "SurpiseBoxUI", canvas, kDim);
  engine::Transform& t = root->transform();
  Label(world, "SurpiseBoxTitle", t, {0, 560}, 90, "SURPRISE BOX")->color = Color::White();
  Picture(world, "SurpiseBoxPicture", t, {0, 200}, {420, 420}, "gift");
  // The dark back and the bar share one place and size. The back comes first, so it lies
  // underneath and shows wherever the bar is not filled; at fill 0 only the back is seen.
  Picture(world, "SliderBack", t, {0, -120}, {760, 60}, "", {0.1f, 0.12f, 0.2f, 1});
  engine::Image* slider = Picture(world, "SliderImage", t, {0, -120}, {760, 60}, "", {0.98f, 0.76f, 0.18f, 1});
  slider->fillMethod = engine::Image::FillMethod::Horizontal;
  slider->SetFillAmount(0);
  engine::Text* percent = Label(world, "SliderText", t, {0, -220}, 64, "0 %");
  percent->color = Color::White();
  // A picture of the gift, not a control: it pulses once the box is full.
  engine::Image* gift = Picture(world, "GetGiftButton", t, {0, -450}, {220, 220}, "gift_icon");
  auto* giftButton = gift->gameObject().AddComponent<engine::Button>();
  // Added switched off, so the gift keeps still until something enables the script.
  gift->gameObject().AddComponent<ScalebigbongScript>()->SetEnabled(false);

  auto* box = root->AddComponent<SurpiseBoxUI>();
  box->sliderImage = slider;
  box->sliderText = percent;
  box->getGiftButton = giftButton;
  level.surpiseBoxUI = box;
}

// Extends the shared dialog with a picture, a select button and an exit button. The message starts
// empty, so its text has to be set before the offer is shown.
void BuildUnlockOffer(engine::World& world, engine::Transform& canvas, GameManger& level) {
  auto* dialog = BuildDialog<UnluckUIScript>(world, canvas, "UnLuckUI", "UnLuck", "WATCH", "NO THANKS", "");
  // BuildDialog returns the script and not the card, so the card is reached as the message's
  // parent. Putting the message under another parent would move every widget added below.
  engine::Transform& card = dialog->TextMessge->transform().parent()->gameObject().transform();
  Label(world, "UnLuckTitle", card, {0, 420}, 70, "NEW LOOK!")->color = kInk;
  // The item's picture between the title and the two-line message, clear of both.
  dialog->RewardImage = Picture(world, "RewardImage", card, {0, 220}, {220, 220}, "");
  // Moves the message down from the y of 60 that BuildDialog gave it: the picture, 220 high around
  // y 220, reaches down to 110, and two lines of size 54 around 60 would run into it.
  dialog->TextMessge->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition = {0, -20};
  // Has the place and size of the OK button, so the two must not be active together; this one
  // starts hidden.
  dialog->SelectButton = TextButton(world, "SelectButton", card, {0, -250}, {560, 140}, "SELECT");
  dialog->SelectButton->gameObject().SetActive(false);
  // The card is 900 by 1000, so its corner lies at 450, 500. A button of 100 centred on 380, 430
  // ends 20 short of both edges.
  dialog->ButtonExit = TextButton(world, "UnLuckButtonExit", card, {380, 430}, {100, 100}, "X");
  level.unLuckUI = dialog;
}

// The shared dialog with a balloon above the message: the picture, 240 high around y 320, ends at
// 200, well over the text at 60.
void BuildKeyOffer(engine::World& world, engine::Transform& canvas, GameManger& level) {
  auto* dialog = BuildDialog<CollectMissedUI>(world, canvas, "CollectMissedUI", "CollectMissed", "WATCH", "NO THANKS",
                                              "You missed the key!\r\nWatch a video for a balloon");
  engine::Transform& card = dialog->TextMessge->transform().parent()->gameObject().transform();
  Picture(world, "CollectMissedBalloon", card, {0, 320}, {200, 240}, "balloon_full");
  level.collectMissedUI = dialog;
}

// Builds the chest as a title, a row of three balloons, a grid of slots and the buttons, then
// wires its callbacks to the level's win panel and balloon row.
void BuildChest(engine::World& world, engine::Transform& canvas, GameManger& level, BalloonInGameManager& balloons) {
  GameObject* root = HiddenScreenPanel(world, "BestRewardUI", canvas, {0.05f, 0.07f, 0.16f, 0.92f});
  engine::Transform& t = root->transform();
  auto* chest = root->AddComponent<BestRewardUIScript>();
  Label(world, "BestRewardTitle", t, {0, 800}, 80, "BEST REWARD")->color = Color::White();
  chest->iconBestReward = Picture(world, "IconBestReward", t, {0, 560}, {300, 300}, "");
  chest->goldText = Label(world, "GoldText", t, {300, 880}, 48, "0");
  chest->goldText->color = {0.98f, 0.76f, 0.18f, 1};
  chest->unlockText = Label(world, "UnlockText", t, {0, 340}, 56, "Unlock 0/3");
  chest->unlockText->color = Color::White();
  // The script gets sprite names for both states of a slot and of a balloon. The pictures below
  // are created with the same two default names, so keep them in step or the first view will
  // differ from a reset one.
  chest->selectReward = "slot_selected";
  chest->defualtReward = "slot";
  chest->selectBallon = "balloon_full";
  chest->defualtBallon = "balloon_empty";
  // The balloons stand at x -120, 0 and 120. Their number matches the "0/3" in the unlock text
  // above.
  for (int k = 0; k < 3; ++k)
    chest->balloonList.emplace_back(Picture(world, ("ChestBalloon" + std::to_string(k + 1)).c_str(), t,
                                            {-120.0f + 120.0f * static_cast<float>(k), 230}, {90, 100},
                                            "balloon_empty"));

  // Lays the slots in rows of three. For k = 4 the column is 1 and the row is 1, which gives x 0
  // and y -280 for "RewardSlot5".
  for (int k = 0; k < kChestSlots; ++k) {
    const float x = -300.0f + 300.0f * static_cast<float>(k % 3);
    const float y = 20.0f - 300.0f * static_cast<float>(k / 3);
    engine::Image* face =
        Picture(world, ("RewardSlot" + std::to_string(k + 1)).c_str(), t, {x, y}, {260, 260}, "slot", kCard);
    engine::Transform& s = face->transform();
    auto* slot = face->gameObject().AddComponent<BestRewardItemScript>();
    // A tap on a slot is a press of the unlock while that can be pressed.
    face->gameObject().AddComponent<engine::Button>();
    face->gameObject().AddComponent<StoreSkinAndShieldReward>();
    slot->background = face;
    // The lock starts visible and the reward object hidden, so a new slot looks closed.
    slot->lockObject =
        &Picture(world, "LockObject", s, {0, 0}, {150, 150}, "lock", {0.45f, 0.47f, 0.55f, 1})->gameObject();
    GameObject* reward = Widget(world, "RewardObject", s, {0, 0}, {260, 260});
    slot->rewardObject = reward;
    // The coin with its amount and the item picture below fill the same area of the reward object.
    // Both can stay active here because their parent is hidden; one of them has to be switched off
    // before the reward is shown.
    GameObject* vc = Widget(world, "VcObject", reward->transform(), {0, 0}, {260, 260});
    Picture(world, "VcCoin", vc->transform(), {0, 30}, {120, 120}, "coin");
    slot->vcText = Label(world, "VcText", vc->transform(), {0, -80}, 48, "");
    slot->vcText->color = kInk;
    slot->vcObject = vc;
    GameObject* vi = Widget(world, "ViObject", reward->transform(), {0, 0}, {260, 260});
    slot->iconImage = Picture(world, "IconImage", vi->transform(), {0, 0}, {200, 200}, "");
    slot->viObject = vi;
    reward->SetActive(false);
    // The list keeps grid order, so index 0 is "RewardSlot1".
    chest->rewardList.emplace_back(slot);
  }

  chest->unLockButton = TextButton(world, "UnLockButton", t, {0, -640}, {560, 140}, "UNLOCK");
  // Shares its place with the unlock button and is hidden below, which leaves just one of the two
  // in view at the start.
  chest->addMoreButton = TextButton(world, "AddMoreButton", t, {0, -640}, {560, 140}, "+3 UNLOCKS (VIDEO)");
  chest->nothanksButton = TextButton(world, "NothanksButton", t, {0, -800}, {560, 110}, "CONTINUE");
  chest->closeButton = TextButton(world, "CloseButton", t, {440, 860}, {100, 100}, "X");
  for (auto* b : {chest->addMoreButton.Get(), chest->nothanksButton.Get()}) b->gameObject().SetActive(false);

  // The screens it leads to, as this scene has them.
  engine::Handle<GameObject> winPanel = level.WinPanel;
  // The handle is copied now, so `level.WinPanel` must be set before this function runs. It is
  // tested at each call, and an empty one makes the callback do nothing.
  chest->showWinPanel = [winPanel] {
    if (winPanel) winPanel->SetActive(true);
  };
  engine::Handle<BalloonInGameManager> row = &balloons;
  // These two callbacks are the chest's way to the level's balloon row. The store's chest is built
  // without them and gets `hideStore` instead.
  chest->lowerLevelBalloon = [row] {
    if (row) row->DecreaseBalloon();
  };
  chest->resetLevelBalloons = [row] {
    if (row) row->ResetBalloon();
  };
  level.bestRewardUI = chest;
}

}  // namespace

void BuildOfferScreens(engine::World& world, engine::Transform& canvas, GameManger& level,
                       BalloonInGameManager& balloons) {
  auto* controller = world.CreateObject("RewardController")->AddComponent<VandrelRewardController>();
  // Must equal the number of slots BuildChest creates, hence the shared constant.
  controller->slotCount = kChestSlots;

  // Without a lose panel there is no parent for these buttons, so both are left out and the other
  // screens are still built.
  if (level.LosePanel) {
    engine::Button* skip =
        TextButton(world, "ButtonSkipLevel", level.LosePanel->transform(), {0, -460}, {560, 150}, "SKIP LEVEL (VIDEO)");
    skip->onClick.Add<&GameManger::ButtonSkipLevel>(&level);
    engine::Button* menu =
        TextButton(world, "ButtonGoMainMenu", level.LosePanel->transform(), {0, -640}, {560, 130}, "MENU");
    menu->onClick.Add<&GameManger::ButtonGoMainMenu>(&level);
  }
  BuildSurpriseBox(world, canvas, level);
  BuildKeyOffer(world, canvas, level);
  BuildUnlockOffer(world, canvas, level);
  BuildChest(world, canvas, level, balloons);
}

}  // namespace content
