/*
 * Runs the purchase page: a press on buy draws one locked card, pays for it and stores it, then a
 * repeating tick plays the highlight. winner_ ties this together: while it is set, Buying() holds,
 * another purchase is refused and the buy button is greyed; FinishPurchase clears it after the
 * last tick or when the page is disabled. The advertisement path is separate: WatchOnClick
 * registers a reward handler that removes itself before paying the gold.
 */
#include "menu/CharacterUIScript.h"

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/MetaData.h"
#include "level/SoundManger.h"
#include "menu/Store2UIScript.h"
#include "engine/Image.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "services/VandrelAdsManager.h"

namespace {

void Click() {
  if (SoundManger::instance) SoundManger::instance->PlaySound(MetaData::Enumrations::SoundsEnum::Button);
}

bool RewardedReady() { return VandrelAdsManager::instance && VandrelAdsManager::instance->IsRewardedAdReady(); }

}  // namespace

void CharacterUIScript::Awake() {
  if (watchAdsButton) watchAdsButton->onClick.Add<&CharacterUIScript::WatchOnClick>(this);
  if (buyButton) buyButton->onClick.Add<&CharacterUIScript::BuyOnClick>(this);
}

void CharacterUIScript::OnEnable() { RefreshBuyButton(); }

void CharacterUIScript::OnDisable() {
  StopListening();
  // Leaving the page (or the store) ends the show at once: the card is already the player's.
  if (Buying()) FinishPurchase();
}

void CharacterUIScript::OnDestroy() { StopListening(); }

void CharacterUIScript::StopListening() {
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&CharacterUIScript::OnEarndReward>(this);
}

void CharacterUIScript::WatchOnClick() {
  VandrelAdsManager* ads = VandrelAdsManager::instance;
  if (!ads) return;
  if (!RewardedReady()) {
    Click();
    ads->ShowRewardedAd();  // says so and asks for a load
    return;
  }
  // Listed once, and before the advertisement starts.
  ads->OnUserEarnedReward.Remove<&CharacterUIScript::OnEarndReward>(this);
  ads->OnUserEarnedReward.Add<&CharacterUIScript::OnEarndReward>(this);
  ads->ShowRewardedAd();
}

// Polled each frame, so the button's face follows a video that becomes ready while the page is
// open.
void CharacterUIScript::Update() {
  if (!watchAdsButton) return;
  if (auto* face = watchAdsButton->gameObject().GetComponent<engine::Image>())
    face->color = RewardedReady() ? watchColour : buyDisabledColour;
}

void CharacterUIScript::OnEarndReward() {
  // Removed before paying, so a reward earned later on another screen does not pay here as well.
  StopListening();
  if (EconomyScript::Instance) EconomyScript::Instance->GiveGold(kAdvertisementGold, true);
}

void CharacterUIScript::RefreshBuyButton() {
  if (!buyButton) return;
  const bool canWin = !Buying() && !LockedCards().empty();
  if (auto* face = buyButton->gameObject().GetComponent<engine::Image>())
    face->color = canWin ? buyColour : buyDisabledColour;
}

void CharacterUIScript::BuyOnClick() {
  Click();
  const auto locked = LockedCards();
  if (Buying() || locked.empty() || !GameManager::Player || GameManager::Player->Gold < kPrice ||
      !EconomyScript::Instance)
    return;
  // The card won is the one the last tick would light: drawn now, among the same locked cards.
  BestRewardItemScript* won =
      locked[static_cast<std::size_t>(engine::Random::Global().Range(0, static_cast<int>(locked.size())))].Get();
  {
    // The batch groups the payment with the item. When TakeGold refuses, the return leaves before
    // the item is given.
    engine::PrefsStore::Batch batch(engine::PrefsStore::Current());
    if (!EconomyScript::Instance->TakeGold(kPrice, false, false)) return;
    EconomyScript::Instance->GivePlayerItem(won->VI.ItemID, true);
  }
  engine::Log::Info("Store: bought " + won->VI.ItemID + " for " + std::to_string(kPrice) + " gold (card " +
                    won->gameObject().name() + ")");
  // Set before BuyItem, because AnimationSelect and the repeat both depend on Buying().
  winner_ = won;
  BuyItem();
}

void CharacterUIScript::BuyItem() {
  repateRate = 0;
  RefreshBuyButton();
  AnimationSelect();
  if (Buying()) ticks_ = InvokeRepeating([this] { AnimationSelect(); }, kTickSeconds, kTickSeconds);
}

BestRewardItemScript* CharacterUIScript::AnimationSelect() {
  if (!Buying()) return Tick(nullptr);
  // repateRate counts finished ticks. BuyItem plays the first at once with 0, and the eighth finds
  // 7, the first value above 6; seven waits of 0.5 s make the 3.5 s show.
  const bool last = repateRate > kLastTick;
  BestRewardItemScript* lit = Tick(last ? winner_.Get() : nullptr);
  if (last) FinishPurchase();
  return lit;
}

void CharacterUIScript::FinishPurchase() {
  if (ticks_) CancelInvoke(ticks_);
  ticks_ = {};
  // The id is copied first, since the log needs it after the handle is emptied; the handle must be
  // empty before RefreshBuyButton, which greys the button while Buying() holds.
  const std::string won = winner_ ? winner_->VI.ItemID : std::string();
  winner_.Reset();
  // The item was saved at the press; the pages now show it.
  if (Store2UIScript* store = Store2UIScript::Current()) store->FullStoreList();
  RefreshBuyButton();
  if (!won.empty()) engine::Log::Info("Store: " + won + " revealed");
}
