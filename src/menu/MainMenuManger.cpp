/*
 * Runs the main menu. Start writes the first-run defaults if needed, then Initialize copies the
 * saved settings into fields, builds the next level through LevelsData and places preview balls
 * and characters on its first board. The sound and music buttons write the prefs first and then
 * redraw from them. The menu shop keeps ownership as strings of flags, one character for each
 * shelf slot: Buy pays and stores the winner at the press, and the ShowWinerIteam sequence then
 * only plays the highlight. Gold goes through EconomyScript, and UpdateMoney brings the counter in
 * line.
 */
#include "menu/MainMenuManger.h"

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "app/MinePlayer.h"
#include "app/SavedValues.h"
#include "level/BoardMarkers.h"
#include "level/LevelHolder.h"
#include "level/MusicControl.h"
#include "level/SoundManger.h"
#include "system/Application.h"
#include "engine/Camera.h"
#include "system/Log.h"
#include "engine/MeshRenderer.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "system/Settings.h"
#include "engine/World.h"
#include "services/VandrelAdsManager.h"
#include "services/VandrelAnalyticsHelper.h"

MainMenuManger* MainMenuManger::instance = nullptr;

namespace {

using Keys = MetaData::Strings::Keys;
using Events = MetaData::Strings::Analytics;
using Sound = MetaData::Enumrations::SoundsEnum;

constexpr int kFirstRunGold = 1500;
constexpr int kGoldBonus = 1500;
using SavedValues::kFirstRunOwned;
// Where a preview character stands from its ball's marker.
const engine::Vector3 kPreviewCharacterOffset{-0.25f, 0, -0.5f};

engine::PrefsStore& Store() { return engine::PrefsStore::Current(); }
int GetInt(std::string_view key) { return Store().GetInt(std::string(key), 0); }
void SetInt(std::string_view key, int value) { Store().SetInt(std::string(key), value); }

std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }
// Ownership flags are '0' and '1' and pass unchanged. A character from 128 up becomes '?', which
// reads as neither owned nor winnable.
std::string Narrow(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Shelf slots are addressed by child position: 0 is the highlight, 1 the item's picture. A slot
// with fewer children gives null.
engine::GameObject* Child(const engine::Image& slot, int index) {
  const engine::Transform& t = slot.transform();
  return index < t.childCount() ? &t.GetChild(index)->gameObject() : nullptr;
}

}  // namespace

void MainMenuManger::Awake() { instance = this; }

void MainMenuManger::OnDestroy() {
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&MainMenuManger::OnGoldBonus>(this);
  // A newer menu may have taken instance over in its Awake; only the current holder clears it.
  if (instance == this) instance = nullptr;
}

void MainMenuManger::Click() const {
  if (SoundManger::instance) SoundManger::instance->PlaySound(Sound::Button);
}

void MainMenuManger::Event(std::string_view name) const {
  if (VandrelAnalyticsHelper::instance) VandrelAnalyticsHelper::instance->ReportEvent(std::string(name), "1");
}

// --- start ----------------------------------------------------------------------------------

void MainMenuManger::Start() {
  HideAllPanels();
  if (StartPanel) StartPanel->SetActive(true);
  // The defaults must exist before Initialize, which reads them into the fields; the number keys
  // would otherwise read as 0.
  if (!Store().HasKey(std::string(Keys::FirstTime))) FirstInitialize();
  Initialize();
  if (!Store().HasKey(std::string(Keys::FirstOpenGame))) {
    Event(Events::FirstOpenGame);
    Store().SetString(std::string(Keys::FirstOpenGame), "1");
  }
  Event(Events::MainScene);
  if (promoCodeButton) promoCodeButton->onClick.Add<&MainMenuManger::ButtonOpenPromoCode>(this);
  // The promo service's tables, fetched once per start while there are none yet.
  InitializeDataScript* data = InitializerManager::instance && InitializerManager::instance->Data
                                   ? InitializerManager::instance->Data
                                   : InitializeDataScript::instance;
  if (data && data->SettingGame.promoPass.pwPromoList.empty() && GameManager::instance) {
    GameManager::instance->ConnectWithSubServer(data->SettingGame.URLPromo, "", 100);
    GameManager::instance->ConnectWithSubServer(data->SettingGame.URLPromoCode);
  }
}

void MainMenuManger::FirstInitialize() { WriteFirstRunDefaults(LevelsData); }

void MainMenuManger::WriteFirstRunDefaults(const LevelBuilder& levels) {
  // One transaction: a first run cut short leaves no half-written defaults, and a thousand
  // recipes cost one commit rather than a thousand.
  engine::PrefsStore::Batch batch(Store());
  SetInt(Keys::ComeFromGame, 0);
  // This is the key Start looks for. Saved without the other defaults it would keep
  // FirstInitialize from running again, so it belongs in the same batch.
  SetInt(Keys::FirstTime, 1);
  if (EconomyScript::Instance) EconomyScript::Instance->GiveGold(kFirstRunGold, true);
  SetInt(Keys::Music, 1);
  SetInt(Keys::SoundsEffect, 1);
  SetInt(Keys::CurrentSkin, 0);
  SetInt(Keys::CurrentBall, 0);
  SetInt(Keys::RateUsAfter, 4);
  SetInt(Keys::RateUsShowed, 0);
  Store().SetString(std::string(Keys::OwnedSkins), kFirstRunOwned);
  Store().SetString(std::string(Keys::OwnedBalls), kFirstRunOwned);
  SetInt(Keys::RateUsShowed, 0);
  SetInt(Keys::CurrentLevel, 0);
  levels.WriteRecipes();
}

void MainMenuManger::Initialize() {
  Money = GameManager::Player ? GameManager::Player->Gold : 0;
  Music = GetInt(Keys::Music);
  SoundEffect = GetInt(Keys::SoundsEffect);
  currentSkin = GetInt(Keys::CurrentSkin);
  currentBall = GetInt(Keys::CurrentBall);
  OwnedSkinsArray = Widen(Store().GetString(std::string(Keys::OwnedSkins)));
  OwnedBallsArray = Widen(Store().GetString(std::string(Keys::OwnedBalls)));
  CurrentLevel = GetInt(Keys::CurrentLevel);
  rateUsLevel = GetInt(Keys::RateUsAfter);
  rateUsShowes = GetInt(Keys::RateUsShowed);

  // Levels are stored from 0 and shown from 1. The wider type keeps the + 1 from overflowing at
  // the largest int.
  if (CurrentLevelText) CurrentLevelText->text = "Level " + std::to_string(static_cast<long long>(CurrentLevel) + 1);
  if (ProgressNoticeTxt) {
    const bool unkept = !Store().NotKeptReason().empty();
    ProgressNoticeTxt->text = unkept ? InitializerManager::kProgressNotKeptText : "";
    ProgressNoticeTxt->gameObject().SetActive(unkept);
  }
  // Any value but 1, a missing key included, reports the start and shows the hand.
  if (GetInt(Keys::ComeFromGame) != 1) {
    Event(Events::StartGame);
    if (HandShow) HandShow->SetActive(true);
  } else if (HandShow) {
    HandShow->SetActive(false);
  }
  // With the default of 4 the panel opens when CurrentLevel is 4, shown as Level 5. The flag is
  // written as it opens, not when the player answers, so choosing later does not bring it back.
  if (CurrentLevel == rateUsLevel && rateUsShowes == 0) {
    if (RateUsPanel) RateUsPanel->SetActive(true);
    SetInt(Keys::RateUsShowed, 1);
  }
  UpdateMoney(0);
  CheckSound();
  InitializeLevel();
  ShowBanner();
}

// --- the preview ------------------------------------------------------------------------------

void MainMenuManger::InitializeLevel() {
  if (!LevelHolder::instance) {
    engine::Log::Error("MainMenuManger: no level holder; the next level cannot be prepared");
    return;
  }
  LevelsData.KeyShowImpressionRate = KeyShowImpressionRate;
  LevelsData.GoldShowImpressionRate = GoldShowImpressionRate;
  // The preview comes after Build because it reads the holder's first board and the opponent's
  // looks stored with it.
  LevelsData.Build(CurrentLevel, *LevelHolder::instance);
  const auto& boards = LevelHolder::instance->StagesList;
  if (!boards.empty() && boards.front()) PlacePreview(*boards.front());
}

// Walks the board's markers and fills the player's and the opponent's spots by tag. The ball
// stands on the marker and the character beside it: a marker at (2, 0, 3) puts the character at
// (1.75, 0, 2.5). A missing character template leaves out the character but not the ball.
void MainMenuManger::PlacePreview(engine::GameObject& board) {
  engine::World& w = world();
  const engine::Camera* camera = engine::Camera::main();
  for (engine::Transform* marker : ReadMarkers(board)) {
    const engine::Vector3 at = marker->position();
    if (marker->gameObject().CompareTag(MetaData::Strings::Tags::BallPostionPlayerTag)) {
      // The ball is chosen by item id: the selected shield, else the profile's default, else an
      // empty item when there is no player. If no template bears that name, no ball is placed.
      const VandrelCore::VirtualItem shield =
          GameManager::Player ? (GameManager::Player->CurrantShield ? *GameManager::Player->CurrantShield
                                                                    : GameManager::Player->GetCurrantShieldOrDefault())
                              : VandrelCore::VirtualItem{};
      for (const engine::Template& ball : BallsData.PlayersBallsSkins)
        if (ball.name == shield.ItemID) {
          CurrentPlayerBall = w.Instantiate(ball, at, engine::Quaternion::Identity());
          break;
        }
      if (PlayerSkin) {
        engine::GameObject* character =
            w.Instantiate(PlayerSkin, at + kPreviewCharacterOffset, engine::Quaternion::Identity());
        playerSkinsManger = character->GetComponent<SkinsManger>();
        DressPlayer();
        if (playerSkinsManger && playerSkinsManger->Canves && camera)
          playerSkinsManger->Canves->transform().LookAt(camera->transform().position());
      }
    }
    if (marker->gameObject().CompareTag(MetaData::Strings::Tags::BallPostionAiTag)) {
      // The opponent's looks were drawn and stored with board 0; the preview shows those very
      // looks, which the level then dresses the opponent in.
      const int c = GetInt(Keys::AiCurrentBall), d = GetInt(Keys::AiCurrentSkin);
      // Stored numbers are checked against the lists: one out of range leaves the ball out or,
      // further down, leaves the character in its template's material.
      if (c >= 0 && c < static_cast<int>(BallsData.AiBallsSkins.size()))
        AiBall = w.Instantiate(BallsData.AiBallsSkins[static_cast<std::size_t>(c)], at, engine::Quaternion::Identity());
      if (AiSkin) {
        engine::GameObject* character =
            w.Instantiate(AiSkin, at + kPreviewCharacterOffset, engine::Quaternion::Identity());
        AiSkinsManger = character->GetComponent<SkinsManger>();
        if (AiSkinsManger && AiSkinsManger->SkinRenderer && d >= 0 &&
            d < static_cast<int>(skinsData.SkinsMaterials.size()))
          AiSkinsManger->SkinRenderer->material = skinsData.SkinsMaterials[static_cast<std::size_t>(d)];
      }
    }
  }
}

// The player's character material, by the selected character's item id.
void MainMenuManger::DressPlayer() {
  if (!playerSkinsManger || !playerSkinsManger->SkinRenderer || !GameManager::Player) return;
  MinePlayer& p = *GameManager::Player;
  const std::string id = p.CurrantPlayer ? p.CurrantPlayer->ItemID : p.GetCurrantPlayerOrDefault().ItemID;
  for (const std::string& material : skinsData.SkinsMaterials)
    if (material == id) {
      playerSkinsManger->SkinRenderer->material = material;
      return;
    }
}

void MainMenuManger::ButtonChangeCurrentSkin() {
  Click();
  ShowHighlight(SkinButtonsArray, currentSkin, false);
  ShowHighlight(SkinButtonsArray, currentSkin, true);
  SetInt(Keys::CurrentSkin, currentSkin);
  if (SkinsUpImage && currentSkin >= 0 && currentSkin < static_cast<int>(UpSkinImagesArray.size()))
    SkinsUpImage->sprite = UpSkinImagesArray[static_cast<std::size_t>(currentSkin)];
  // The character is dressed by the profile's item id; currentSkin only drives the shop's
  // highlight, picture and saved number.
  DressPlayer();
}

void MainMenuManger::ButtonChangeCurrentBall() {
  Click();
  ShowHighlight(BallsButtonsArray, currentBall, false);
  ShowHighlight(BallsButtonsArray, currentBall, true);
  SetInt(Keys::CurrentBall, currentBall);
  if (BallsUpImage && currentBall >= 0 && currentBall < static_cast<int>(UpBallImagesArray.size()))
    BallsUpImage->sprite = UpBallImagesArray[static_cast<std::size_t>(currentBall)];
  if (!CurrentPlayerBall || !GameManager::Player) return;
  // The position is read before the ball is destroyed, and the handle is emptied at once: if no
  // template matches, it stays empty and the next press stops at the check above.
  const engine::Vector3 at = CurrentPlayerBall->transform().position();
  world().Destroy(CurrentPlayerBall.Get());
  CurrentPlayerBall = {};
  MinePlayer& p = *GameManager::Player;
  const std::string id = p.CurrantShield ? p.CurrantShield->ItemID : p.GetCurrantShieldOrDefault().ItemID;
  for (const engine::Template& ball : BallsData.PlayersBallsSkins)
    if (ball.name == id) {
      CurrentPlayerBall = world().Instantiate(ball, at, engine::Quaternion::Identity());
      return;
    }
}

// --- panels -----------------------------------------------------------------------------------

void MainMenuManger::HideAllPanels() {
  for (auto* panel : {&StartPanel, &ShopPanel, &SettingsPanel, &RateUsPanel})
    if (*panel) (*panel)->SetActive(false);
}

void MainMenuManger::ButtonStartTheGame() {
  Click();
  // One press starts one load; a second tap while it runs would load the level twice.
  if (startRequested_) return;
  startRequested_ = true;
  world().LoadSceneAsync(std::string(MetaData::Strings::Scenes::InGame));
}

void MainMenuManger::ButtonOpenShop() {
  Click();
  OpenShopPanel();
}

void MainMenuManger::OpenShopPanel() {
  currentSubPanel = 0;
  if (ShopPanel) ShopPanel->SetActive(true);
  // Drawn from the owned flags at once: left to the first arrow press or draw, the shelf would
  // show every item as still to win.
  SellectSubPanel();
}

void MainMenuManger::ButtonCloseShop() {
  Click();
  if (ShopPanel) ShopPanel->SetActive(false);
}

void MainMenuManger::ButtonOpenSettings() {
  Click();
  HideAllPanels();
  if (SettingsPanel) SettingsPanel->SetActive(true);
  CheckSound();
}

void MainMenuManger::ButtonBackToMain() {
  HideAllPanels();
  if (StartPanel) StartPanel->SetActive(true);
  Click();
}

void MainMenuManger::ButtonChangeSoundEffect() {
  // The toggle goes through the store: the key is written, then CheckSound reads it back into
  // SoundEffect and the icon. Without that reading the next press would write the same value
  // again.
  SetInt(Keys::SoundsEffect, SoundEffect == 1 ? 0 : 1);
  CheckSound();
  // Heard only when effects are now on: the sound player reads the setting at each sound.
  Click();
}

void MainMenuManger::ButtonChangeMusic() {
  SetInt(Keys::Music, Music == 1 ? 0 : 1);
  CheckSound();
  if (MusicControl::instance) MusicControl::instance->Check();
}

void MainMenuManger::CheckSound() {
  // Any stored value but 1 counts as off, so a 2 would become 0 here, and the fields end up as
  // just 0 or 1.
  SoundEffect = GetInt(Keys::SoundsEffect) == 1 ? 1 : 0;
  Music = GetInt(Keys::Music) == 1 ? 1 : 0;
  if (SoundButtonImage) SoundButtonImage->sprite = SoundEffect ? SoundOn : SoundOff;
  if (MusicButtonImage) MusicButtonImage->sprite = Music ? MusicOn : MusicOff;
}

void MainMenuManger::ButtonRateUs() {
  engine::Application::OpenURL(engine::Settings::Global().GetOr("store_url", ""));
  if (RateUsPanel) RateUsPanel->SetActive(false);
}

void MainMenuManger::ButtonRateUsLater() {
  if (RateUsPanel) RateUsPanel->SetActive(false);
}

void MainMenuManger::ButtonsOpenUrl(const std::string& url) {
  Click();
  engine::Application::OpenURL(url);
}

void MainMenuManger::UpdateMoney(int priceValue) {
  // This sum counts only without a player profile; with one, the next step replaces it by the
  // profile's gold.
  Money += priceValue;
  // Prices and bonuses go through the economy, so the profile already holds the new balance;
  // following it keeps the menu's figure honest even if a caller's amount was off.
  if (GameManager::Player) Money = GameManager::Player->Gold;
  if (MoneyText) MoneyText->text = std::to_string(GameManager::Player ? GameManager::Player->Gold : Money);
}

void MainMenuManger::ButtonOpenStore() {
  Click();
  if (storeUI2) storeUI2->SetActive(true);
}

void MainMenuManger::ButtonOpenPromoCode() {
  Click();
  if (promoCodeUI) {
    promoCodeUI->SetActive(true);
    return;
  }
  engine::Log::Info("Promo codes are unavailable in this build");  // a menu built without the window
}

// --- the menu shop ----------------------------------------------------------------------------

std::u16string& MainMenuManger::Owned(IteamsType type) {
  // Any type but Ball maps to the skins here, while Shelf returns null for an unknown type;
  // callers therefore test the type or the shelf first.
  return type == IteamsType::Ball ? OwnedBallsArray : OwnedSkinsArray;
}

const std::vector<engine::Handle<engine::Image>>* MainMenuManger::Shelf(IteamsType type) const {
  if (type == IteamsType::Skin) return &SkinButtonsArray;
  if (type == IteamsType::Ball) return &BallsButtonsArray;
  return nullptr;
}

std::vector<int> MainMenuManger::Candidates(IteamsType type) const {
  std::vector<int> out;
  const auto* shelf = Shelf(type);
  if (!shelf) return out;
  const std::u16string& owned = type == IteamsType::Ball ? OwnedBallsArray : OwnedSkinsArray;
  // A slot needs both an entry on the shelf and a '0' flag. Flags 1001 over four entries give {1,
  // 2}; a fifth entry without a flag is never drawn.
  for (int i = 0; i < static_cast<int>(shelf->size()); ++i)
    if (i < static_cast<int>(owned.size()) && owned[static_cast<std::size_t>(i)] == u'0') out.push_back(i);
  return out;
}

void MainMenuManger::ButtonBuySkin() { Buy(SkinPrice, IteamsType::Skin); }
void MainMenuManger::ButtonBuyBall() { Buy(BallPrice, IteamsType::Ball); }

void MainMenuManger::Buy(int price, IteamsType type) {
  Click();
  // Refused, with only the click, when the player cannot pay, when nothing is left to win on
  // the shelf, or while a draw is still showing.
  if (drawRunning_ || Money < price || Candidates(type).empty() || !EconomyScript::Instance) return;
  {
    // The price and the item won are saved together, at the press: the highlight that follows
    // only shows what is already stored, so quitting during it loses nothing.
    engine::PrefsStore::Batch batch(Store());
    // A refused payment returns before the draw, so no item is stored without being paid for.
    if (!EconomyScript::Instance->TakeGold(price, false, false)) return;
    // Shelf cannot be null here: a type without one has no candidates and was refused above.
    SellectRandomCar(*Shelf(type), type);
  }
  UpdateMoney(-price);
}

int MainMenuManger::SellectRandomCar(const std::vector<engine::Handle<engine::Image>>& TargetArray,
                                     IteamsType IteamType) {
  (void)TargetArray;  // the shelf is known by its type; kept for the callers' readability
  const std::vector<int> candidates = Candidates(IteamType);
  if (candidates.empty()) return -1;
  // A single candidate leaves nothing to hop between, so it is stored and shown at once without a
  // sequence.
  if (candidates.size() == 1) {
    GetNewCar(candidates.front(), IteamType);
    return candidates.front();
  }
  auto& random = engine::Random::Global();
  RandomCarsList_.clear();
  for (int k = 0; k < kDrawLength; ++k)
    RandomCarsList_.push_back(
        candidates[static_cast<std::size_t>(random.Range(0, static_cast<int>(candidates.size())))]);
  // Picks may repeat; the last one wins. With candidates {1, 2, 4} and a list ending in 2, 2, 4
  // the highlight stops on slot 4, which is the one stored.
  const int winner = RandomCarsList_.back();
  // Marked here, so the slot leaves the candidates at once. CheckSubPanel is left to the end of
  // the sequence, so that the press itself does not give the result away.
  Owned(IteamType)[static_cast<std::size_t>(winner)] = u'1';
  SaveOwned(IteamType);
  StartSequence(ShowWinerIteam(RandomCarsList_, IteamType));
  return winner;
}

// The list is taken by value: a coroutine keeps such parameters in its own frame, so they outlive
// the caller and a later draw that refills RandomCarsList_.
engine::Sequence MainMenuManger::ShowWinerIteam(std::vector<int> RandomCarsList, IteamsType iteamsType) {
  drawRunning_ = true;
  const auto* shelf = Shelf(iteamsType);
  const std::size_t n = RandomCarsList.size();
  const float waitTime = static_cast<float>(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (shelf) {
      // The old slot is switched off before the new one is lit: when the same slot is picked twice
      // running, the reverse order would leave it dark.
      if (i > 0) ShowHighlight(*shelf, RandomCarsList[i - 1], false);
      ShowHighlight(*shelf, RandomCarsList[i], true);
    }
    // The waits grow, so the highlight slows down. With n = 4 they are 0, 0.25, 0.5 and 0.75 of
    // kDrawStepSeconds, and the whole show lasts (n - 1) / 2 = 1.5 of them.
    co_await engine::WaitSeconds(static_cast<float>(i) / waitTime * kDrawStepSeconds);
  }
  if (shelf && n > 0) ShowHighlight(*shelf, RandomCarsList.back(), false);
  // The winner was saved at the press; the shelf now shows it.
  drawRunning_ = false;
  // Shows the win if its page is still open and lights the selected item again. On the other page
  // it redraws that one; the win appears when SellectSubPanel runs for its own page.
  CheckSubPanel();
}

void MainMenuManger::GetNewCar(int CarNumber, IteamsType iteamsType) {
  if (iteamsType == IteamsType::Skin || iteamsType == IteamsType::Ball) {
    std::u16string& owned = Owned(iteamsType);
    // A number outside the flags changes none of them; the string is saved again as it was.
    if (CarNumber >= 0 && CarNumber < static_cast<int>(owned.size())) owned[static_cast<std::size_t>(CarNumber)] = u'1';
    SaveOwned(iteamsType);
  }
  CheckSubPanel();
}

void MainMenuManger::SaveOwned(IteamsType type) {
  const std::string_view key = type == IteamsType::Ball ? Keys::OwnedBalls : Keys::OwnedSkins;
  Store().SetString(std::string(key), Narrow(Owned(type)));
}

void MainMenuManger::ShowHighlight(const std::vector<engine::Handle<engine::Image>>& shelf, int index,
                                   bool shown) const {
  // Indexes out of range and empty slots are ignored, so callers may pass a saved selection
  // unchecked.
  if (index < 0 || index >= static_cast<int>(shelf.size()) || !shelf[static_cast<std::size_t>(index)]) return;
  if (engine::GameObject* highlight = Child(*shelf[static_cast<std::size_t>(index)], 0)) highlight->SetActive(shown);
}

void MainMenuManger::ButttonNextSubPanel() {
  Click();
  if (currentSubPanel < SubPanelCount - 1) {
    ++currentSubPanel;
    SellectSubPanel();
  }
}

void MainMenuManger::ButttonPreviousSubPanel() {
  Click();
  if (currentSubPanel > 0) {
    --currentSubPanel;
    SellectSubPanel();
  }
}

void MainMenuManger::SellectSubPanel() {
  // Page 0 holds the skins and page 1 the balls. An arrow is hidden where no page follows in its
  // direction.
  if (PreviousButton) PreviousButton->SetActive(currentSubPanel > 0);
  if (NextButton) NextButton->SetActive(currentSubPanel < SubPanelCount - 1);
  HideAllSubPanels();
  if (currentSubPanel == 1 && BallShopPanel) BallShopPanel->SetActive(true);
  if (currentSubPanel == 0 && SkinShopPanel) SkinShopPanel->SetActive(true);
  CheckSubPanel();
}

void MainMenuManger::HideAllSubPanels() {
  if (SkinShopPanel) SkinShopPanel->SetActive(false);
  if (BallShopPanel) BallShopPanel->SetActive(false);
}

void MainMenuManger::CheckSubPanel() {
  if (currentSubPanel != 0 && currentSubPanel != 1) return;
  const bool skins = currentSubPanel == 0;
  const auto& shelf = skins ? SkinButtonsArray : BallsButtonsArray;
  const std::u16string& owned = skins ? OwnedSkinsArray : OwnedBallsArray;
  const auto& small = skins ? DownSkinsImage : DownBallsImage;
  const auto& large = skins ? UpSkinImagesArray : UpBallImagesArray;
  const int selected = skins ? currentSkin : currentBall;
  for (std::size_t i = 0; i < shelf.size(); ++i) {
    if (!shelf[i]) continue;
    // A slot beyond the end of the flags counts as not owned and shows UnknownSprite.
    const bool isOwned = i < owned.size() && owned[i] == u'1';
    shelf[i]->sprite = isOwned ? OrangeBackground : UnknownSprite;
    if (engine::GameObject* picture = Child(*shelf[i], 1)) {
      picture->SetActive(isOwned);
      if (isOwned && i < small.size())
        if (auto* image = picture->GetComponent<engine::Image>()) image->sprite = small[i];
    }
  }
  // This only lights the selected slot; a highlight left on another slot is not cleared here.
  ShowHighlight(shelf, selected, true);
  engine::Handle<engine::Image> up = skins ? SkinsUpImage : BallsUpImage;
  if (up && selected >= 0 && selected < static_cast<int>(large.size()))
    up->sprite = large[static_cast<std::size_t>(selected)];
}

// --- advertisements ---------------------------------------------------------------------------

void MainMenuManger::ButtonAddReward() {
  Click();
  VandrelAdsManager* ads = VandrelAdsManager::instance;
  if (ads) {
    // Listed once, and before the advertisement starts, so a reward reported at once is not
    // missed; the handlers of other screens stay.
    ads->OnUserEarnedReward.Remove<&MainMenuManger::OnGoldBonus>(this);
    ads->OnUserEarnedReward.Add<&MainMenuManger::OnGoldBonus>(this);
    ads->ShowRewardedAd();
  }
  // Reported at the press, whether or not an advertisement could be shown or was watched to the
  // end.
  Event(Events::AdReward);
}

void MainMenuManger::OnGoldBonus() {
  // Removed first, so a later reward from another screen's advertisement does not pay the bonus
  // again.
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&MainMenuManger::OnGoldBonus>(this);
  if (EconomyScript::Instance) EconomyScript::Instance->GiveGold(kGoldBonus, true);
  // With 2000 gold the profile stands at 3500 after GiveGold; UpdateMoney then shows that figure
  // and does not add the bonus twice.
  UpdateMoney(kGoldBonus);
}

void MainMenuManger::ShowBanner() {
  if (VandrelAdsManager::instance) VandrelAdsManager::instance->ShowBanner();
}
