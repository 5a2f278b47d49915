/*
 * Builds the main menu scene: a camera looking at the board preview, one menu component, and a
 * canvas holding the start panel, reward track, dialogs, shop, promo windows, store and gold
 * counter. BuildScene first copies prices, catalogues and templates from the content into the menu
 * component, then passes that component to most of the panel builders. Each of those stores the
 * parts the menu must change in its fields and binds buttons to its methods. The order of the
 * builder calls matters twice: it decides what is drawn on top, and the shop reads prices that
 * must already be set.
 */
#include "content/MainScene.h"

#include <string>

#include "content/GameContent.h"
#include "content/InGameScene.h"
#include "content/OfferScreens.h"
#include "content/PromoWindows.h"
#include "content/StoreScreen.h"
#include "content/Widgets.h"
#include "rewards/RewardUIView.h"
#include "rewards/VandrelRewardController.h"
#include "menu/HeaderScript.h"
#include "menu/MainMenuManger.h"
#include "menu/PromoCodeRewardScript.h"
#include "menu/PromoCodeUI.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "system/Log.h"
#include "engine/Panel.h"
#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using Menu = MainMenuManger;

// How many items each shelf of the menu shop offers (the owned-flags strings hold nine).
constexpr int kShelfSize = 9;

// The overlay's alpha of 0.82 lets the menu show faintly behind a dialog, while the box is opaque
// so that its text stands on a plain ground.
const Color kOverlay{0.05f, 0.07f, 0.16f, 0.82f};
const Color kBox{0.16f, 0.2f, 0.38f, 1};
const Color kGold{0.98f, 0.76f, 0.18f, 1};
const Color kPlay{0.3f, 0.8f, 0.35f, 1};
const Color kBlue{0.25f, 0.55f, 0.95f, 1};

// Creates a captioned button, tints it and binds a menu method to its click. The method is a
// template argument, so each call names its handler at compile time. The menu's address is what
// gets bound, so the component must exist before any panel is built. The tint relies on TextButton
// putting an Image on the same object as the Button.
template <auto Member>
engine::Button* MenuButton(engine::World& world, const char* name, Transform& parent, Vector2 at, Vector2 size,
                           std::string caption, Menu& menu, Color colour = Color::White()) {
  engine::Button* b = TextButton(world, name, parent, at, size, std::move(caption));
  b->gameObject().GetComponent<engine::Image>()->color = colour;
  b->onClick.Add<Member>(&menu);
  return b;
}

// A Label turned white and bold, for headings. The text is returned so that a caller can keep it
// and change it later, as the start panel does with the level number.
engine::Text* Title(engine::World& world, const char* name, Transform& parent, Vector2 at, int size, std::string text) {
  engine::Text* t = Label(world, name, parent, at, size, std::move(text));
  t->color = Color::White();
  t->bold = true;
  return t;
}

// A dialog: a dim overlay over the menu with a box in the middle.
GameObject* Dialog(engine::World& world, const char* name, Transform& canvas, Vector2 boxSize, Transform*& box) {
  // Returns the full-screen panel, which the caller hides or shows as a whole, and hands back the
  // box through the reference as the parent for the contents. The panel is still active on return,
  // so each caller switches it off once it is filled.
  GameObject* panel = ScreenPanel(world, name, canvas, kOverlay);
  box = &Picture(world, (std::string(name) + "Box").c_str(), panel->transform(), {0, 0}, boxSize, "panel", kBox)
             ->transform();
  return panel;
}

// The bottom row stays clear of the banner strip (the lowest 150 units of the 1920-unit layout).
void BuildStartPanel(engine::World& world, Transform& canvas, Menu& menu) {
  GameObject* start = ScreenPanel(world, "StartPanel", canvas, Color::Clear());
  Transform& root = start->transform();
  menu.StartPanel = start;
  menu.CurrentLevelText = Title(world, "CurrentLevelText", root, {0, 600}, 96, "Level 1");
  // Starts empty, as there may be nothing to announce. The text area is then enlarged to 1000 x
  // 110 to give a message room.
  engine::Text* notice = Label(world, "ProgressNoticeTxt", root, {0, 450}, 36, "");
  notice->color = {1.0f, 0.86f, 0.45f, 1};
  notice->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {1000, 110};
  menu.ProgressNoticeTxt = notice;
  MenuButton<&Menu::ButtonStartTheGame>(world, "ButtonStartTheGame", root, {0, -480}, {600, 190}, "PLAY", menu, kPlay);
  // The three buttons of this row are centred at y -700 and are 140 high, so they end at -770. The
  // banner strip reaches up to -810 (-960 + 150), which leaves 40 units free.
  MenuButton<&Menu::ButtonOpenShop>(world, "ButtonOpenShop", root, {-350, -700}, {300, 140}, "SHOP", menu, kBlue);
  // Made with TextButton rather than MenuButton, so no handler is bound here; the menu gets the
  // button through its field.
  menu.promoCodeButton = TextButton(world, "PromoCodeButton", root, {0, -700}, {300, 140}, "PROMO");
  MenuButton<&Menu::ButtonAddReward>(world, "ButtonAddReward", root, {350, -700}, {300, 140}, "+1500", menu, kGold);
  MenuButton<&Menu::ButtonOpenSettings>(world, "ButtonOpenSettings", root, {400, 700}, {220, 110}, "SETTINGS", menu);
  MenuButton<&Menu::ButtonOpenStore>(world, "ButtonOpenStore", root, {-400, 700}, {220, 110}, "STORE", menu, kGold);

  // The pointing hand bobs beside the play button until the first level has been played.
  engine::Image* hand = Picture(world, "HandShow", root, {250, -600}, {150, 150}, "hand");
  // One swing to 1.15 takes 0.6 seconds and the way back another 0.6, so a full bob lasts 1.2
  // seconds. The loop count of -1 repeats it without end.
  engine::TweenScale(hand->transform(), {1.15f, 1.15f, 1}, 0.6f).SetLoops(-1, engine::LoopType::Yoyo);
  menu.HandShow = &hand->gameObject();
  // The menu shows it when it starts, after hiding every panel.
  start->SetActive(false);
}

// Fills the settings dialog with two switches and a way back. Positions are relative to the box,
// which is 900 high, so contents must stay between y -450 and 450.
void BuildSettingsPanel(engine::World& world, Transform& canvas, Menu& menu) {
  Transform* box = nullptr;
  GameObject* settings = Dialog(world, "SettingsPanel", canvas, {860, 900}, box);
  menu.SettingsPanel = settings;
  Title(world, "SettingsTitle", *box, {0, 340}, 80, "SETTINGS");
  // Sound and music share one pair of sprite names, so both switches look alike in each state.
  menu.SoundOn = menu.MusicOn = "switch_on";
  menu.SoundOff = menu.MusicOff = "switch_off";
  // Makes a caption and its switch picture at one height, and adds a Button to the picture's
  // object. The click is bound by the caller, because the two switches call different menu methods
  // and the method has to be a template argument.
  const auto row = [&](const char* label, const char* name, float y) {
    engine::Text* t = Label(world, (std::string(name) + "Label").c_str(), *box, {-180, y}, 56, label);
    t->color = Color::White();
    engine::Image* face = Picture(world, name, *box, {230, y}, {200, 200}, "switch_on");
    face->gameObject().AddComponent<engine::Button>();
    return face;
  };
  menu.SoundButtonImage = row("SOUND", "SoundButtonImage", 130);
  // Finds the Button that row added to this same object; without that step there would be nothing
  // to bind to.
  menu.SoundButtonImage->gameObject().GetComponent<engine::Button>()->onClick.Add<&Menu::ButtonChangeSoundEffect>(
      &menu);
  menu.MusicButtonImage = row("MUSIC", "MusicButtonImage", -70);
  menu.MusicButtonImage->gameObject().GetComponent<engine::Button>()->onClick.Add<&Menu::ButtonChangeMusic>(&menu);
  MenuButton<&Menu::ButtonBackToMain>(world, "ButtonBackToMain", *box, {0, -320}, {420, 140}, "BACK", menu, kBlue);
  settings->SetActive(false);
}

// Asks for a store rating, with a button for now and one for later. In the 700-high box the lower
// button ends at y -300, 50 units above the box's edge.
void BuildRateUsPanel(engine::World& world, Transform& canvas, Menu& menu) {
  Transform* box = nullptr;
  GameObject* rate = Dialog(world, "RateUsPanel", canvas, {860, 700}, box);
  menu.RateUsPanel = rate;
  Title(world, "RateUsTitle", *box, {0, 220}, 72, "ENJOYING THE GAME?");
  Label(world, "RateUsMessage", *box, {0, 90}, 44, "Tell us with a rating in the store.")->color = Color::White();
  MenuButton<&Menu::ButtonRateUs>(world, "ButtonRateUs", *box, {0, -80}, {460, 140}, "RATE US", menu, kGold);
  MenuButton<&Menu::ButtonRateUsLater>(world, "ButtonRateUsLater", *box, {0, -240}, {460, 120}, "LATER", menu);
  rate->SetActive(false);
}

// One shelf: the large picture of the selected item, a 3 x 3 grid of slots and the buy button.
template <auto Buy>
GameObject* BuildShelf(engine::World& world, Transform& shop, Menu& menu, bool balls) {
  // The flag chooses the names, the menu fields and the price, while the template argument Buy
  // chooses the click handler. The two must agree: a ball shelf built with the skin handler would
  // show one price and call the other purchase.
  GameObject* shelf = Widget(world, balls ? "BallShopPanel" : "SkinShopPanel", shop, {0, 0},
                             engine::Canvas::kDefaultReferenceResolution);
  shelf->AddComponent<engine::Panel>();
  Transform& root = shelf->transform();
  const char* kind = balls ? "Ball" : "Skin";
  Title(world, balls ? "BallShelfTitle" : "SkinShelfTitle", root, {0, 700}, 64, balls ? "BALLS" : "CHARACTERS");
  engine::Image* up = Picture(world, balls ? "BallsUpImage" : "SkinsUpImage", root, {0, 450}, {320, 320}, "");
  (balls ? menu.BallsUpImage : menu.SkinsUpImage) = up;

  // These are references to the menu's own lists, so the loop appends straight to them. Each kind
  // must be built once per menu, since a second pass would add nine more entries.
  auto& slots = balls ? menu.BallsButtonsArray : menu.SkinButtonsArray;
  auto& small = balls ? menu.DownBallsImage : menu.DownSkinsImage;
  auto& large = balls ? menu.UpBallImagesArray : menu.UpSkinImagesArray;
  for (int i = 0; i < kShelfSize; ++i) {
    // Sprites count from 1 but slots from 0, so slot 0 of the ball shelf shows "item_ball1" and
    // slot 8 shows "item_ball9".
    const std::string item = std::string(balls ? "ball" : "skin") + std::to_string(i + 1);
    small.push_back("item_" + item);
    large.push_back("item_" + item);
    // The column is i % 3 and the row i / 3. Slot 5, for example, is column 2 of row 1, at x 250
    // and y -130. The last row is centred at -380 and ends at -485, exactly where the buy button
    // begins, so a fourth row would not fit.
    const Vector2 at{-250.0f + 250.0f * static_cast<float>(i % 3), 120.0f - 250.0f * static_cast<float>(i / 3)};
    const std::string slotName = std::string(balls ? "BallsButtonsArray" : "SkinButtonsArray") + std::to_string(i);
    engine::Image* slot = Picture(world, slotName.c_str(), root, at, {210, 210}, "slot_unknown");
    // Child 0: the highlight; child 1: the item picture.
    Picture(world, (std::string(kind) + "Highlight" + std::to_string(i)).c_str(), slot->transform(), {0, 0}, {240, 240},
            "ring", kGold)
        ->gameObject()
        .SetActive(false);
    // Created after the highlight, which keeps it at child index 1 and draws it above the ring. It
    // starts hidden, leaving the slot with its "slot_unknown" face.
    Picture(world, (std::string(kind) + "Picture" + std::to_string(i)).c_str(), slot->transform(), {0, 0}, {150, 150},
            "item_" + item)
        ->gameObject()
        .SetActive(false);
    slots.emplace_back(slot);
  }
  // The price is written into the caption once, at this moment. The menu's prices must therefore
  // be set before the shop is built; a price of 500 gives "BUY  500".
  const int price = balls ? menu.BallPrice : menu.SkinPrice;
  MenuButton<Buy>(world, balls ? "ButtonBuyBall" : "ButtonBuySkin", root, {0, -560}, {520, 150},
                  "BUY  " + std::to_string(price), menu, kGold);
  return shelf;
}

// Builds both shelves inside one panel and opens on the characters: the ball shelf is hidden, and
// so is the button leading back, as nothing comes before the first shelf.
void BuildShopPanel(engine::World& world, Transform& canvas, Menu& menu) {
  GameObject* shop = ScreenPanel(world, "ShopPanel", canvas, {0.08f, 0.1f, 0.22f, 0.97f});
  Transform& root = shop->transform();
  menu.ShopPanel = shop;
  menu.OrangeBackground = "slot_orange";
  menu.UnknownSprite = "slot_unknown";
  menu.SkinShopPanel = BuildShelf<&Menu::ButtonBuySkin>(world, root, menu, false);
  menu.BallShopPanel = BuildShelf<&Menu::ButtonBuyBall>(world, root, menu, true);
  menu.BallShopPanel->SetActive(false);
  // The arrows are children of the shop, not of a shelf, so they stay when the shelves change.
  // They are created after both shelves, which cover the full layout, so that they are drawn over
  // them.
  menu.PreviousButton =
      &MenuButton<&Menu::ButttonPreviousSubPanel>(world, "PreviousButton", root, {-420, 450}, {150, 150}, "<", menu)
           ->gameObject();
  menu.NextButton =
      &MenuButton<&Menu::ButttonNextSubPanel>(world, "NextButton", root, {420, 450}, {150, 150}, ">", menu)
           ->gameObject();
  menu.PreviousButton->SetActive(false);
  MenuButton<&Menu::ButtonCloseShop>(world, "ButtonCloseShop", root, {0, -720}, {420, 130}, "BACK", menu, kBlue);
  shop->SetActive(false);
}

// The gold counter over every panel of the menu.
void BuildHeader(engine::World& world, Transform& canvas, Menu& menu) {
  GameObject* header = Widget(world, "Header", canvas, {-300, 860}, {420, 120});
  Picture(world, "GoldIcon", header->transform(), {-150, 0}, {96, 96}, "coin");
  engine::Text* money = Label(world, "MoneyText", header->transform(), {60, 0}, 64, "0");
  money->color = Color::White();
  money->bold = true;
  // With the text area 300 wide and centred at x 60, the digits begin at -90, just right of the
  // coin, which ends at -102. Left alignment makes a longer number grow away from the coin.
  money->alignment = engine::Text::Alignment::Left;
  money->gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {300, 96};
  // The header's own script and the menu both hold this one text, so either can write the amount
  // shown.
  header->AddComponent<HeaderScript>()->goldText = money;
  menu.MoneyText = money;
}

// The reward track over the reward list: a pass per watched advertisement.
void BuildRewardTrack(engine::World& world, Transform& canvas) {
  // The controller sits on an object of its own outside the canvas, while the view belongs to the
  // track widget it draws.
  auto* controller = world.CreateObject("RewardController")->AddComponent<VandrelRewardController>();
  controller->slotCount = kChestSlots;
  GameObject* track = Widget(world, "RewardUIView", canvas, {0, -260}, {700, 200});
  Transform& t = track->transform();
  Picture(world, "RewardTrackBack", t, {-60, 0}, {480, 44}, "", {0.1f, 0.12f, 0.2f, 1});
  // The same place and size as the strip behind it, so the fill covers it from 0 upwards. Both end
  // at x 180, where the 160-wide button centred at 260 begins.
  engine::Image* fill = Picture(world, "FillAmountImage", t, {-60, 0}, {480, 44}, "", {0.98f, 0.76f, 0.18f, 1});
  fill->fillMethod = engine::Image::FillMethod::Horizontal;
  fill->SetFillAmount(0);
  auto* view = track->AddComponent<RewardUIView>();
  view->fillAmountImage = fill;
  view->currentAmountText = Label(world, "CurrentAmountText", t, {-60, 60}, 40, "0");
  view->getRewardButton = TextButton(world, "GetRewardButton", t, {260, 0}, {160, 100}, "VIDEO");
}

// Sets up the camera and water, then the menu component with its data, and the screens last.
void BuildScene(engine::World& world, const GameContent& content) {
  GameObject* camera = world.CreateObject("Main Camera");
  camera->SetTag(std::string(engine::Camera::MainCameraTag));
  camera->AddComponent<engine::Camera>();
  // The preview is seen as the level will open: from the level's own camera pose.
  camera->transform().SetPosition(content.scene.camera.position);
  camera->transform().SetEulerAngles(content.scene.camera.rotation);
  AddWater(world);

  GameObject* manager = world.CreateObject("MainMenuManger");
  auto* menu = manager->AddComponent<MainMenuManger>();
  // Copied before any screen is built, because the shop's captions are made from these two fields.
  menu->SkinPrice = content.menu.SkinPrice;
  menu->BallPrice = content.menu.BallPrice;
  menu->skinsData = content.skins;
  menu->BallsData = content.balls;
  // Gives the menu the same level rules the content supplies, so its preview is drawn from the
  // designed levels.
  menu->LevelsData = content.MakeLevelBuilder();
  menu->KeyShowImpressionRate = content.scene.KeyShowImpressionRate;
  menu->GoldShowImpressionRate = content.scene.GoldShowImpressionRate;
  menu->PlayerSkin = content.character;
  menu->AiSkin = content.character;

  GameObject* canvas = world.CreateObject("MenuCanvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  Transform& root = canvas->transform();
  // In drawing order: the start panel and the reward track under the dialogs (which must
  // cover them and take their taps), the shop over all, the gold on top. Screens still to come
  // (the store, the promo windows, the rewards) go between the shop and the header, and
  // register with the menu through its fields.
  BuildStartPanel(world, root, *menu);
  BuildRewardTrack(world, root);
  BuildSettingsPanel(world, root, *menu);
  BuildRateUsPanel(world, root, *menu);
  BuildShopPanel(world, root, *menu);
  const PromoWindows promo = BuildPromoWindows(world, root);
  // The windows are built without the menu, so they are connected to it here, by the objects that
  // hold them.
  menu->promoCodeUI = &promo.window->gameObject();
  menu->promoReward = &promo.reward->gameObject();
  BuildStoreScreen(world, root, *menu);
  BuildHeader(world, root, *menu);
}

}  // namespace

// Fetches the content before starting the build, so unreadable assets are reported without a
// half-built menu. The log entry carries the exact cause and has to come before the report, whose
// text points back to it.
void BuildMain(engine::World& world) {
  try {
    const GameContent& content = GameContent::Shared();
    world.Build([&] { BuildScene(world, content); });
  } catch (const AssetError& e) {
    engine::Log::Error(std::string("scene Main not built: ") + e.what());
    world.ReportDataDamaged("scene Main cannot be built (see above)");
  }
}

}  // namespace content
