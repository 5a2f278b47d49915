#include "rewards/BestRewardUIScript.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/ImageContainer.h"
#include "core/MetaData.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "rewards/VandrelRewardController.h"
#include "services/VandrelAdsManager.h"

namespace {

constexpr int kUnlocksPerVisit = 3;
constexpr float kHighlightTick = 0.2f;
constexpr int kLastHighlightTick = 6;  // the eighth tick opens the slot
constexpr float kNoThanksDelay = 0.5f;

std::string CountKey() { return std::string(MetaData::Strings::Keys::CountBalloon); }
std::string ExtraKey() { return std::string(MetaData::Strings::Keys::ChestExtraUnlocks); }

// Unlocks bought with an advertisement and not used yet; a value no visit could leave is read
// as at most one offer's worth.
int StoredExtraUnlocks() {
  return std::clamp(engine::PrefsStore::Current().GetInt(ExtraKey(), 0), 0, kUnlocksPerVisit);
}

void Show(const engine::Handle<engine::GameObject>& o, bool visible) {
  if (o) o->SetActive(visible);
}
void ShowButton(const engine::Handle<engine::Button>& b, bool visible) {
  if (b) b->gameObject().SetActive(visible);
}
bool Shown(const engine::Handle<engine::Button>& b) { return b && b->gameObject().activeSelf(); }

const ImageContainer* Pictures() { return GameManager::instance ? GameManager::instance->ImageContainer : nullptr; }

}  // namespace

bool BestRewardUIScript::InMain() const { return world().activeSceneName() == MetaData::Strings::Scenes::Main; }
bool BestRewardUIScript::InGame() const { return world().activeSceneName() == MetaData::Strings::Scenes::InGame; }

void BestRewardUIScript::Awake() {
  // Bound at creation rather than on the first frame, so a press in the frame the screen first
  // shows already reaches it.
  if (unLockButton) unLockButton->onClick.Add<&BestRewardUIScript::UnLockOnClick>(this);
  if (addMoreButton) addMoreButton->onClick.Add<&BestRewardUIScript::AddMoveOnClick>(this);
  if (nothanksButton) nothanksButton->onClick.Add<&BestRewardUIScript::NoThanksOnClick>(this);
  if (closeButton) closeButton->onClick.Add<&BestRewardUIScript::NoThanksOnClick>(this);
}

void BestRewardUIScript::OnEnable() {
  auto& store = engine::PrefsStore::Current();
  countUnLock = store.HasKey(CountKey()) ? std::min(store.GetInt(CountKey()), kUnlocksPerVisit) : 0;
  // Extra unlocks left over from a visit that ended early come on top of the balloons.
  countUnLock = std::max(countUnLock, 0) + StoredExtraUnlocks();
  unlocksShownOf_ = std::max(countUnLock, kUnlocksPerVisit);
  SetBalloon();
  onceMove = countUnLock == 0;
  Buttons();
  if (InGame() && iconBestReward)
    if (const ImageContainer* pictures = Pictures(); pictures && !pictures->shieldListSprite.empty())
      iconBestReward->sprite = pictures->RetrunShieldSprite("");
  SetValueGold();
  UpdateUnlockText();
  if (EconomyScript::Instance) {
    EconomyScript::Instance->EconomyChanged.Remove<&BestRewardUIScript::SetValueGold>(this);
    EconomyScript::Instance->EconomyChanged.Add<&BestRewardUIScript::SetValueGold>(this);
  }
  FullRewarded();
  // The buttons again, now that the chest on show is known: a chest with every slot open offers
  // no unlock, only the way on.
  Buttons();
}

void BestRewardUIScript::OnDisable() {
  Unsubscribe();
  StopHighlight();
  // Left mid-highlight: the slot is paid and saved already, and the next visit draws it open.
  opening_.Reset();
  CancelInvoke(noThanks_);
  noThanks_ = {};
}

void BestRewardUIScript::OnDestroy() { Unsubscribe(); }

void BestRewardUIScript::Unsubscribe() {
  if (EconomyScript::Instance) EconomyScript::Instance->EconomyChanged.Remove<&BestRewardUIScript::SetValueGold>(this);
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&BestRewardUIScript::ResetCountBalloon>(this);
}

void BestRewardUIScript::SetValueGold() {
  if (!goldText) return;
  const int gold = GameManager::Player ? GameManager::Player->Gold : 0;
  goldText->text = std::to_string(gold);
}

void BestRewardUIScript::SetBalloon() {
  for (const auto& marker : balloonList)
    if (marker) marker->sprite = defualtBallon;
  for (int k = 0; k < countUnLock && k < static_cast<int>(balloonList.size()); ++k)
    if (balloonList[static_cast<std::size_t>(k)]) balloonList[static_cast<std::size_t>(k)]->sprite = selectBallon;
}

void BestRewardUIScript::UpdateUnlockText() {
  if (unlockText) unlockText->text = fmt::format("Unlock {0}/{1}", countUnLock, unlocksShownOf_);
}

bool BestRewardUIScript::AnyClosedSlot() const {
  // The slot being highlighted is already decided and paid: it counts as open.
  return std::any_of(rewardList.begin(), rewardList.end(),
                     [this](const auto& s) { return s && s->HoldsClosedReward() && s.Get() != opening_.Get(); });
}

void BestRewardUIScript::Buttons() {
  if (InMain()) {
    ShowButton(unLockButton, false);
    ShowButton(addMoreButton, false);
    ShowButton(nothanksButton, false);
    return;
  }
  if (countUnLock > 0 && AnyClosedSlot()) {
    ShowButton(unLockButton, true);
    ShowButton(addMoreButton, false);
    ShowButton(nothanksButton, false);
    // A leave button asked for before these unlocks came must not turn up beside them.
    CancelInvoke(noThanks_);
    noThanks_ = {};
    return;
  }
  ShowButton(unLockButton, false);
  ShowButton(addMoreButton, false);
  ShowButton(nothanksButton, false);
  // More unlocks are worth an advertisement only while a slot is left to open.
  if (!onceMove && AnyClosedSlot()) ShowButton(addMoreButton, true);
  if (!Shown(nothanksButton)) {
    CancelInvoke(noThanks_);
    noThanks_ = Invoke([this] { ShowNoThanks(); }, kNoThanksDelay);
  }
}

void BestRewardUIScript::ShowNoThanks() {
  noThanks_ = {};
  ShowButton(nothanksButton, true);
}

void BestRewardUIScript::UnLockOnClick() {
  if (Highlighting()) return;
  auto& store = engine::PrefsStore::Current();
  if (countUnLock > 0) {
    listButton.clear();
    for (const auto& slot : rewardList)
      if (slot && slot->HoldsClosedReward()) listButton.push_back(slot);
    if (listButton.empty()) {
      // Every slot of this chest is open: nothing to open, nothing spent.
      Buttons();
      return;
    }
    // The slot is decided and paid now, with the balloon it costs, in one change; the highlight
    // that follows only shows it. Quitting during the highlight loses nothing.
    {
      engine::PrefsStore::Batch batch(store);
      opening_ =
          listButton[static_cast<std::size_t>(engine::Random::Global().Range(0, static_cast<int>(listButton.size())))];
      const BalloonReward& entry = *opening_->balloonReward;
      store.SetString(entry.OpenedKey(), "1");
      PayReward(entry);
      if (VandrelRewardController::instance) VandrelRewardController::instance->SetOnRewardData();
      SpendUnlock();
    }
    engine::Log::Info("Best reward: opening " + opening_->balloonReward->OpenedKey());
    repateRate = 0;
    if (unLockButton) unLockButton->interactable = false;
    SetBalloon();
    UpdateUnlockText();
    AnimationSelect();
    if (opening_) highlight_ = InvokeRepeating([this] { AnimationSelect(); }, kHighlightTick, kHighlightTick);
  } else {
    if (InGame()) {
      if (resetLevelBalloons) resetLevelBalloons();
    } else {
      store.DeleteKey(CountKey());
    }
    if (onceMove) MoveToWin();
  }
  Buttons();
}

void BestRewardUIScript::SpendUnlock() {
  auto& store = engine::PrefsStore::Current();
  const int extras = StoredExtraUnlocks();
  --countUnLock;
  // Balloons go first; the extra unlocks are the last `extras` of the count.
  if (countUnLock < extras) {
    if (countUnLock > 0)
      store.SetInt(ExtraKey(), countUnLock);
    else
      store.DeleteKey(ExtraKey());
    return;
  }
  if (InGame() && lowerLevelBalloon) {
    lowerLevelBalloon();
  } else if (!InGame()) {
    store.SetInt(CountKey(), countUnLock - extras);
  }
  if (store.GetInt(CountKey(), 0) < 0) store.SetInt(CountKey(), 0);
}

void BestRewardUIScript::StopHighlight() {
  if (highlight_) CancelInvoke(highlight_);
  highlight_ = {};
  if (unLockButton) unLockButton->interactable = true;
}

void BestRewardUIScript::AnimationSelect() {
  for (const auto& slot : rewardList)
    if (slot) slot->SetBackground(defualtReward);
  listButton.clear();
  for (const auto& slot : rewardList)
    if (slot && slot->HoldsClosedReward()) listButton.push_back(slot);
  if (!listButton.empty()) {
    const auto pick = engine::Random::Global().Range(0, static_cast<int>(listButton.size()));
    listButton[static_cast<std::size_t>(pick)]->SetBackground(selectReward);
    if (repateRate > kLastHighlightTick) {
      StopHighlight();
      RandomSelectReward();
    }
  }
  ++repateRate;
}

void BestRewardUIScript::RandomSelectReward() {
  for (const auto& slot : rewardList)
    if (slot) slot->SetBackground(defualtReward);
  BestRewardItemScript* slot = opening_.Get();
  opening_.Reset();
  if (!slot || !slot->balloonReward) return;
  slot->SetBackground(selectReward);
  slot->DrawOpen(true);
  if (CheckIfAllOpen())
    FullRewarded(slot->balloonReward->Id);
  else
    FullRewarded();
  Buttons();
}

bool BestRewardUIScript::CheckIfAllOpen() const {
  return std::all_of(rewardList.begin(), rewardList.end(),
                     [](const auto& s) { return !s || !s->balloonReward || s->isOpen; });
}

namespace {

// The entries of chest `id`, in list order, into the slots in screen order; spare slots empty.
template <class Slots>
void FillChest(Slots& slots, int id, BestRewardUIScript& screen) {
  std::vector<std::shared_ptr<BalloonReward>> entries;
  if (VandrelRewardController::instance)
    for (const auto& entry : VandrelRewardController::instance->reward)
      if (entry && entry->Id == id) entries.push_back(entry);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    BestRewardItemScript* slot = slots[k].Get();
    if (!slot) continue;
    slot->balloonReward = k < entries.size() ? entries[k] : nullptr;
    slot->gameObject().SetActive(slot->balloonReward != nullptr);
    if (slot->balloonReward) screen.SetReward(*slot);
  }
  if (entries.size() > slots.size())
    engine::Log::Warning(
        fmt::format("Best reward: chest {} has {} entries for {} slots", id, entries.size(), slots.size()));
}

}  // namespace

void BestRewardUIScript::FullRewarded() {
  if (InMain()) return;
  int id = 1;
  if (VandrelRewardController::instance) {
    const auto& list = VandrelRewardController::instance->reward;
    const auto firstClosed = std::find_if(list.begin(), list.end(), [](const auto& e) { return e && !e->isOpen; });
    if (firstClosed != list.end()) id = (*firstClosed)->Id;
  }
  FillChest(rewardList, id, *this);
}

void BestRewardUIScript::FullRewarded(int getCurrent) {
  FillChest(rewardList, getCurrent, *this);
  ShowButton(addMoreButton, false);
  CancelInvoke(noThanks_);
  noThanks_ = Invoke([this] { ShowNoThanks(); }, kNoThanksDelay);
}

void BestRewardUIScript::SetReward(BestRewardItemScript& slot) {
  const BalloonReward& entry = *slot.balloonReward;
  if (const ImageContainer* pictures = Pictures()) {
    const std::string name(MetaData::ToName(entry.VI).value_or(""));
    const bool ball = name.find("ball") != std::string::npos;
    const auto& picture = ball ? (pictures->shieldListSprite.empty() ? name : pictures->RetrunShieldSprite(name))
                               : (pictures->skinListSprite.empty() ? name : pictures->RetrunSkinSprite(name));
    if (entry.isBest && iconBestReward) iconBestReward->sprite = picture;
    // Every item slot shows its own item, not only the headline.
    if (entry.IsItem() && slot.iconImage) slot.iconImage->sprite = picture;
  }
  const bool amount = entry.Category == MetaData::Category::VirtualCurrency;
  Show(slot.vcObject, amount);
  Show(slot.viObject, !amount);
  if (amount && slot.vcText) slot.vcText->text = std::to_string(entry.Value);
  slot.DrawOpen(false);
  if (entry.OpenedKeyExists()) slot.DrawOpen(true);
}

void BestRewardUIScript::AddMoveOnClick() {
  if (auto* ads = VandrelAdsManager::instance) {
    ads->OnUserEarnedReward.Remove<&BestRewardUIScript::ResetCountBalloon>(this);
    ads->OnUserEarnedReward.Add<&BestRewardUIScript::ResetCountBalloon>(this);
    ads->ShowRewardedAd();
  }
  onceMove = true;
  // The offer is spent either way; the way on stays.
  Buttons();
}

void BestRewardUIScript::ResetCountBalloon() {
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&BestRewardUIScript::ResetCountBalloon>(this);
  countUnLock = kUnlocksPerVisit;
  unlocksShownOf_ = kUnlocksPerVisit;
  // Kept until used: a quit before they are spent must not lose what the advertisement bought.
  engine::PrefsStore::Current().SetInt(ExtraKey(), kUnlocksPerVisit);
  engine::Log::Info(fmt::format("Best reward: {} more unlocks", kUnlocksPerVisit));
  UpdateUnlockText();
  SetBalloon();
  Buttons();
}

void BestRewardUIScript::NoThanksOnClick() {
  MoveToWin();
  Buttons();
}

void BestRewardUIScript::MoveToWin() {
  if (InGame()) {
    gameObject().SetActive(false);
    if (showWinPanel) showWinPanel();
  } else if (hideStore) {
    hideStore();
  }
}
