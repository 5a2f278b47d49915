/*
 * Keeps the reward list in memory and the pass counter and reward index in the preferences store,
 * so progress outlasts the scene. Awake loads the model and UseModel spreads it over the public
 * fields. After that a pass enters through OnPassLevel, which pays and steps the index when the
 * track is complete, then hands over to IncreaseCurrentFillReward for the counting and the
 * notices. Without a model no pass is counted or paid.
 */
#include "rewards/VandrelRewardController.h"

#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/World.h"

VandrelRewardController* VandrelRewardController::instance = nullptr;

namespace {

using Keys = VandrelRewardModel::ConstVariable;

engine::PrefsStore& Store() { return engine::PrefsStore::Current(); }
std::string Key(std::string_view k) { return std::string(k); }

}  // namespace

void VandrelRewardController::Awake() {
  instance = this;
  // Loaded at creation rather than on the first frame, so screens that start in the same frame
  // already find the list.
  ReadRewardModel();
}

void VandrelRewardController::OnDestroy() {
  // A newer controller may already have registered itself; its pointer must survive the end of the
  // old one.
  if (instance == this) instance = nullptr;
}

const std::optional<VandrelRewardModel>& VandrelRewardController::ReadRewardModel() {
  std::optional<VandrelRewardModel> model;
  try {
    model = VandrelRewardModel::Load(slotCount);
    if (!model) engine::Log::Warning("VandrelRewardController: no reward model asset; the chests stay empty");
  } catch (const RewardModelError& e) {
    engine::Log::Error(std::string("VandrelRewardController: reward model refused: ") + e.what());
    world().ReportDataDamaged("the reward list was refused (see above)");
  }
  if (model)
    UseModel(std::move(*model));
  else
    data.reset();
  return data;
}

void VandrelRewardController::UseModel(VandrelRewardModel model) {
  data = std::move(model);
  countLevel = data->countLevel;
  isRandomReward = data->isRandomReward;
  reward.insert(reward.end(), data->reward.begin(), data->reward.end());
  // The flags are set on shared entries, so data and reward both show what was opened in earlier
  // runs.
  for (const auto& entry : data->reward)
    if (entry->OpenedKeyExists()) entry->isOpen = true;
  GetCurrentFillReward();
}

int VandrelRewardController::GetCurrentFillReward() {
  currentFillReward = Store().GetInt(Key(Keys::CurrentFillAmount), 0);
  return currentFillReward;
}

void VandrelRewardController::ResetFillReward() {
  Store().DeleteKey(Key(Keys::CurrentFillAmount));
  currentFillReward = 0;
}

int VandrelRewardController::GetIndexCurrentReward() const { return Store().GetInt(Key(Keys::CurrentIndexReward), 0); }

void VandrelRewardController::IncreaseCurrentFillReward() {
  if (!data) return;
  // The last step is announced, not stored. With countLevel 5 and 3 stored, 4 is written; with 4
  // stored, 5 equals the length, so the store keeps 4 and OnReadyToRewarded fires.
  const int a = GetCurrentFillReward() + 1;
  if (a < data->countLevel)
    Store().SetInt(Key(Keys::CurrentFillAmount), a);
  else if (a == data->countLevel)
    OnReadyToRewarded.Invoke();
  OnIncreaseFillAmount.Invoke();
  GetCurrentFillReward();
}

void VandrelRewardController::StepNextReward() {
  if (!data || data->reward.empty()) return;
  const int count = static_cast<int>(data->reward.size());
  if (data->isRandomReward) {
    Store().SetInt(Key(Keys::CurrentIndexReward), engine::Random::Global().Range(0, count));
    return;
  }
  // In order mode the index walks the entries and wraps: with 6 entries, 4 becomes 5 and 5 becomes
  // 0.
  const int i = GetIndexCurrentReward();
  ResetFillReward();
  Store().SetInt(Key(Keys::CurrentIndexReward), i + 1 >= count ? 0 : i + 1);
}

void VandrelRewardController::OnPassLevel() {
  if (!data) {
    engine::Log::Error("VandrelRewardController: a track pass without a reward model is not counted");
    return;
  }
  // The payout and the track's step are one change: quitting in between neither pays twice
  // nor loses the reward.
  engine::PrefsStore::Batch batch(Store());
  const int f = GetCurrentFillReward();
  // Tested for the pass about to be counted: with countLevel 5 the payout comes when 4 passes are
  // stored.
  if (f + 1 == data->countLevel) {
    OnPassSuccessfull.Invoke();
    const int index = GetIndexCurrentReward();
    // The stored index may stem from a longer list than the present one, so it is checked before
    // use.
    if (index >= 0 && index < static_cast<int>(data->reward.size()))
      PayReward(*data->reward[static_cast<std::size_t>(index)]);
    else
      engine::Log::Warning("VandrelRewardController: \"CurrentIndexReward\" = " + std::to_string(index) +
                           " names no reward; nothing paid");
    StepNextReward();
  }
  IncreaseCurrentFillReward();
}

void VandrelRewardController::SetOnRewardData() {
  if (!data) return;
  for (const auto& entry : reward)
    if (entry->OpenedKeyExists()) entry->isOpen = true;
}
