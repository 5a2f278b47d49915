#pragma once
// The level manager (one per level; not the application's GameManager): builds the stage table
// from the boards, places both sides, runs the stage race, the goal effects and the done bar, and
// ends the level (GameManger.cpp); then offers what follows it: the surprise box, the key chest,
// the unlock offer and the skips (GameMangerOffers.cpp).

#include <vector>

#include "core/MetaData.h"
#include "core/VandrelCore.h"
#include "level/LevelAssets.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"

class PlayerInput;
class AiManger;
class CameraFollow;
class UnluckUIScript;
class SurpiseBoxUI;
class BestRewardUIScript;
class CollectMissedUI;

class GameManger : public engine::Component {
 public:
  static GameManger* instance;

  float AnimationTime = 1;
  engine::Handle<engine::Text> LevelText, NextLevelText;
  engine::Handle<engine::Image> LevelBar;
  engine::Handle<engine::GameObject> WinImage;
  engine::Handle<engine::GameObject> GamePlayPanel, WinPanel, LosePanel;
  int CurrentLevel = 0;
  engine::Vector3 skinOffset;
  engine::Handle<CameraFollow> cameraFollow;
  int CollectedGold = 0;
  int CollectedKeys = 0;
  int playerScore = 0;
  int AiScore = 0;
  engine::Handle<engine::GameObject> FirstPostion, SecondPostion, CameraLastPostion;
  engine::Handle<engine::GameObject> giftIcon;
  bool nextLevelIsGift = false;
  int nextGift = 5;
  engine::Template PlayerSkin, AiSkin;
  SkinsSettings skinsData;
  BallsSkinsSettings BallsData;
  engine::Handle<PlayerInput> playerInput;
  engine::Handle<::AiManger> AiManger;
  int levelLength = 0;
  bool isPlayerWin = false;
  bool GameEnd = false;
  std::vector<MetaData::SpecialClasses::StagePoints> StagePoints;
  bool PlayerMovingToNextPoint = false;
  bool AiMovingToNextPoint = false;

  // End-of-level offers and the stage skip.
  VandrelCore::VirtualItem virtualItem;
  engine::Handle<UnluckUIScript> unLuckUI;
  engine::Handle<SurpiseBoxUI> surpiseBoxUI;
  engine::Handle<BestRewardUIScript> bestRewardUI;
  engine::Handle<CollectMissedUI> collectMissedUI;
  bool isCollectKey = false;
  engine::Handle<engine::Button> skipButton;
  int countFailedShot = 0;

  void PlayerWin();
  void AiWin();
  void FinishLevel();
  void HidePanels();
  void Initialize();
  void InitializeLevel();
  void InitializePlayers();
  void InitializeUI();
  void ShowGift();
  void SetPlayerPostions();
  void SetAiPostions();
  void UpdateDoneBar();

  // After a win: the key offer, the unlock offer and their reward handlers.
  void ShowCollectKey();
  void OnWatchAdsKey();
  void ShowUnLuck();
  void OnWatchAds();
  void OnAdsFaildWatchAds();
  // The stage skip, the level skip and the way back to the menu.
  void SkipOnClick();
  void SkipStageByAds();
  void ButtonSkipLevel();
  void ButtonGoMainMenu();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Sequence GoalEffect(bool player);
  engine::Sequence DoneBar(float target);
  // The answers of the two offers.
  void KeyOk();
  void KeyCancel();
  void UnlockOk();
  void UnlockCancel();
  void SelectUnlocked();
  void SkipLevelReward();
  // After the unlock offer: the menu with fewer than three balloons, else the chest.
  void LeaveUnlockOffer();
  void ShowSurpriseBox();
  // A rewarded advertisement that one of the offers asked for ended without its reward: the
  // offer is asked again rather than leaving the player with no dialog.
  void OnOfferAdClosed();
  void WaitForOfferAd(bool waiting);
  void RemoveRewardHandlers();
  enum class WaitingOffer { None, Key, Unlock };
  WaitingOffer waitingOffer_ = WaitingOffer::None;
  // The camera the end-of-level pose moves: the camera mover's object, else the main camera.
  engine::Transform* CameraTransform() const;
  bool finished_ = false;
};
