#pragma once
// The main menu of scene "Main": first-run defaults, the level text and the live preview of the
// next level, the settings switches, the rate-us prompt, the gold bonus, the promo-code button
// and the menu shop (two shelves of items won by a random draw). Other menu screens reach each
// other through `instance` (`storeUI2`, `promoCodeUI`, `promoReward`).

#include <string>
#include <vector>

#include "core/MetaData.h"
#include "level/LevelAssets.h"
#include "level/LevelBuilder.h"
#include "level/SkinsManger.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Sequence.h"
#include "engine/Text.h"

class MainMenuManger : public engine::Component {
 public:
  using IteamsType = MetaData::Enumrations::IteamsType;

  static MainMenuManger* instance;
  // The highlight of a draw hops over this many entries; the last is the item won.
  static constexpr int kDrawLength = 50;
  static constexpr float kDrawStepSeconds = 0.35f;

  // --- designer data ---
  int SkinPrice = 500;
  int BallPrice = 500;
  SkinsSettings skinsData;
  BallsSkinsSettings BallsData;
  // The designed levels, their boards and the key and gold pick-ups: the one assembly of a
  // level's boards, shared with the level started directly from the command line.
  LevelBuilder LevelsData;
  float KeyShowImpressionRate = 0.2f;
  float GoldShowImpressionRate = 0.4f;
  engine::Template PlayerSkin, AiSkin;

  // --- scene objects ---
  engine::Handle<engine::Text> MoneyText;
  engine::Handle<engine::GameObject> storeUI2;  // the store screen, once it exists
  engine::Handle<engine::GameObject> StartPanel, ShopPanel, SettingsPanel, RateUsPanel;
  engine::Handle<engine::GameObject> HandShow;
  engine::Handle<engine::Text> CurrentLevelText;
  // Says, in a run whose progress the store cannot keep, that it will not be kept: the loading
  // screen's notice is gone by the time the player is here.
  engine::Handle<engine::Text> ProgressNoticeTxt;
  engine::Handle<engine::Image> SoundButtonImage, MusicButtonImage;
  std::string SoundOn, SoundOff, MusicOn, MusicOff;  // switch faces (sprite names)
  engine::Handle<engine::GameObject> promoCodeUI;    // the promo-code entry window, once it exists
  engine::Handle<engine::GameObject> promoReward;    // the promo reward window, once it exists
  engine::Handle<engine::Button> promoCodeButton;

  // --- state read from the store ---
  int CurrentLevel = 0;
  int rateUsLevel = 0;
  int rateUsShowes = 0;
  int Music = 0;
  int SoundEffect = 0;
  int Money = 0;
  int currentSkin = 0;
  int currentBall = 0;
  std::u16string OwnedSkinsArray, OwnedBallsArray;  // one '1' (owned) or '0' per shelf index

  // --- the preview ---
  engine::Handle<SkinsManger> playerSkinsManger, AiSkinsManger;
  engine::Handle<engine::GameObject> CurrentPlayerBall;
  engine::Handle<engine::GameObject> AiBall;

  // --- the menu shop ---
  int SubPanelCount = 2;
  int currentSubPanel = 0;
  engine::Handle<engine::GameObject> SkinShopPanel, BallShopPanel;
  engine::Handle<engine::GameObject> NextButton, PreviousButton;
  // One slot per item index: its face; child 0 is the highlight, child 1 the item picture.
  std::vector<engine::Handle<engine::Image>> SkinButtonsArray, BallsButtonsArray;
  std::vector<std::string> DownSkinsImage, DownBallsImage;        // small pictures by index
  std::vector<std::string> UpSkinImagesArray, UpBallImagesArray;  // large pictures by index
  engine::Handle<engine::Image> SkinsUpImage, BallsUpImage;
  std::string OrangeBackground, UnknownSprite;  // slot faces: owned, not owned

  // --- operations (most are bound to the scene's buttons) ---
  void FirstInitialize();
  // The first-run defaults in one transaction: settings, 1500 gold through the economy, the
  // owned flags and the generated levels' recipes. A level started from the command line on a
  // fresh store writes the same.
  static void WriteFirstRunDefaults(const LevelBuilder& levels);
  void Initialize();
  void InitializeLevel();
  void HideAllPanels();
  void ButtonStartTheGame();
  void ButtonOpenShop();
  void OpenShopPanel();
  void ButtonCloseShop();
  void ButtonOpenSettings();
  void ButtonBackToMain();
  void ButtonChangeSoundEffect();
  void ButtonChangeMusic();
  void CheckSound();
  void ButtonRateUs();
  void ButtonRateUsLater();
  void ButtonAddReward();
  // The gold bonus's reward: 1500 gold through the economy.
  void OnGoldBonus();
  void ButtonsOpenUrl(const std::string& url);
  void UpdateMoney(int priceValue);
  void ButtonChangeCurrentSkin();
  void ButtonChangeCurrentBall();
  // Shows the store screen over the menu.
  void ButtonOpenStore();
  // The promo-code button: opens `promoCodeUI` when the promo window is there.
  void ButtonOpenPromoCode();

  void ButtonBuySkin();
  void ButtonBuyBall();
  void ButttonNextSubPanel();
  void ButttonPreviousSubPanel();
  void SellectSubPanel();
  void HideAllSubPanels();
  void CheckSubPanel();
  // Draws the winner among the shelf's unowned items and saves it; a draw of two or more
  // candidates then plays the highlight. Returns the index won, or -1 with no candidate.
  int SellectRandomCar(const std::vector<engine::Handle<engine::Image>>& TargetArray, IteamsType IteamType);
  void GetNewCar(int CarNumber, IteamsType iteamsType);
  // The indices of the shelf not owned yet, in increasing order.
  std::vector<int> Candidates(IteamsType iteamsType) const;
  bool drawRunning() const { return drawRunning_; }
  // The entries of the last draw, the winner last (empty before the first).
  const std::vector<int>& lastDraw() const { return RandomCarsList_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Sequence ShowWinerIteam(std::vector<int> RandomCarsList, IteamsType iteamsType);
  void Buy(int price, IteamsType type);
  void Click() const;
  void ShowBanner();
  void Event(std::string_view name) const;
  std::u16string& Owned(IteamsType type);
  const std::vector<engine::Handle<engine::Image>>* Shelf(IteamsType type) const;
  void SaveOwned(IteamsType type);
  void ShowHighlight(const std::vector<engine::Handle<engine::Image>>& shelf, int index, bool shown) const;
  void PlacePreview(engine::GameObject& board);
  void DressPlayer();

  bool drawRunning_ = false;
  bool startRequested_ = false;
  std::vector<int> RandomCarsList_;
};
