#pragma once
// The reward list and its progress track: loads the designers' model when it is created, mirrors
// the opened keys into the entries' flags, and counts track passes towards the reward at
// "CurrentIndexReward", paying it when the track completes.

#include <memory>
#include <optional>
#include <vector>

#include "app/GameManager.h"
#include "engine/Component.h"
#include "rewards/BalloonReward.h"
#include "rewards/VandrelRewardModel.h"

class VandrelRewardController : public engine::Component {
 public:
  static VandrelRewardController* instance;

  // Set by the scene before the controller wakes: the chest screen's slot count, which every
  // chest of the model must match (0: unchecked).
  int slotCount = 0;

  std::optional<VandrelRewardModel> data;
  int currentFillReward = 0;
  GameManager::Callback OnPassSuccessfull;
  GameManager::Callback OnIncreaseFillAmount;
  GameManager::Callback OnReadyToRewarded;
  int countLevel = 0;
  bool isRandomReward = false;
  std::vector<std::shared_ptr<BalloonReward>> reward;

  // Loads the asset (a missing or refused one leaves `data` empty, logged) and fills the fields.
  const std::optional<VandrelRewardModel>& ReadRewardModel();
  // For tests and tools: takes a model already loaded, as ReadRewardModel would.
  void UseModel(VandrelRewardModel model);

  int GetCurrentFillReward();
  void ResetFillReward();
  void IncreaseCurrentFillReward();
  void OnPassLevel();
  int GetIndexCurrentReward() const;
  void StepNextReward();
  void SetOnRewardData();

 protected:
  void Awake() override;
  void OnDestroy() override;
};
