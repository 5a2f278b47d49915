#include "level/GameManger.h"

#include <algorithm>
#include <string>

#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "level/AiManger.h"
#include "level/BallManger.h"
#include "level/UnluckUIScript.h"
#include "level/BoardMarkers.h"
#include "level/CameraFollow.h"
#include "level/GameMangerHelpers.h"
#include "level/LevelEvents.h"
#include "level/LevelHolder.h"
#include "level/PlayerInput.h"
#include "level/SkinsManger.h"
#include "level/SoundManger.h"
#include "engine/Camera.h"
#include "system/Log.h"
#include "engine/Math.h"
#include "system/PrefsStore.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "services/VandrelAnalyticsHelper.h"

GameManger* GameManger::instance = nullptr;

namespace {

using namespace game_manger;
using Tags = MetaData::Strings::Tags;

// Characters stand turned towards the camera.
constexpr float kCharacterYaw = 40;
constexpr float kGoalEffectSeconds = 1;
constexpr float kDoneBarStep = 0.03f;
// The camera's glide to its end-of-level place: moving takes this long, turning half as long.
constexpr float kCameraEndMoveSeconds = 1;
constexpr float kCameraEndTurnSeconds = 0.5f;

int StoredInt(std::string_view key) { return engine::PrefsStore::Current().GetInt(std::string(key), 0); }

void SetAnimatorBool(const engine::Handle<SkinsManger>& skins, const char* name) {
  if (skins && skins->animator) skins->animator->SetBool(name, true);
}

// Stands `who` on the pose of `where`, position and rotation.
void Pose(const engine::Handle<engine::GameObject>& who, const engine::Handle<engine::GameObject>& where) {
  if (!who || !where) return;
  who->transform().SetPositionAndRotation(where->transform().position(), where->transform().rotation());
}

// A character stands beside its ball, turned towards the camera, wearing `material` when one is
// given (an empty name keeps the template's own).
engine::GameObject* SpawnCharacter(const engine::Template& skin, engine::Vector3 at, const std::string& material) {
  if (!skin) return nullptr;
  engine::GameObject* character =
      engine::World::Current().Instantiate(skin, at, engine::Quaternion::Euler(0, kCharacterYaw, 0));
  if (auto* skins = character->GetComponentInChildren<SkinsManger>(true); skins && !material.empty())
    if (skins->SkinRenderer) skins->SkinRenderer->material = material;
  return character;
}

// Both sides share the same hand-over of a new ball: its trail and body go to the side's
// controller, and the ball learns both controllers so its contacts can reach either.
template <class Side>
void AdoptBall(Side& side, const engine::Handle<PlayerInput>& player, const engine::Handle<AiManger>& ai) {
  engine::GameObject* ball = side.BallObject.Get();
  if (!ball) return;
  side.BallTrail = ball->template GetComponentInChildren<engine::TrailRenderer>(true);
  side.BallBody = ball->template GetComponent<engine::Rigidbody>();
  if (auto* manager = ball->template GetComponent<BallManger>()) {
    manager->playerInput = player;
    manager->AiManger = ai;
  }
}

template <class Side>
void AdoptCharacter(Side& side, engine::GameObject* character) {
  if (!character) return;
  side.SkinObject = character;
  side.SkinsManger = character->GetComponentInChildren<SkinsManger>(true);
}

// A stored index from an older catalogue may point past the current list: fall back to the
// first entry rather than read outside it.
int CheckedIndex(int index, std::size_t count, std::string_view key) {
  if (index >= 0 && static_cast<std::size_t>(index) < count) return index;
  engine::Log::Warning("\"" + std::string(key) + "\" = " + std::to_string(index) + " names no entry of " +
                       std::to_string(count) + "; using 0");
  return 0;
}

}  // namespace

void GameManger::Awake() {
  if (instance && instance != this) {
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  playerInput = gameObject().GetComponent<PlayerInput>();
  AiManger = gameObject().GetComponent<::AiManger>();
}

void GameManger::OnDestroy() {
  // No reward that comes after the level is gone may reach it.
  RemoveRewardHandlers();
  if (instance == this) instance = nullptr;
}

void GameManger::Start() {
  if (instance != this) return;  // a duplicate on its way out
  world().SetTargetFrameRate(60);
  // The stage skip needs a rewarded advertisement; until a stage has seen three failed shots
  // the button stays out of sight.
  if (skipButton) skipButton->onClick.Add<&GameManger::SkipOnClick>(this);
  if (unLuckUI && unLuckUI->SelectButton) unLuckUI->SelectButton->onClick.Add<&GameManger::SelectUnlocked>(this);
  ShowButton(skipButton, false);
  Initialize();
  ShowGift();
}

void GameManger::Initialize() {
  playerScore = 0;
  AiScore = 0;
  GameEnd = false;
  PlayerMovingToNextPoint = false;
  AiMovingToNextPoint = false;
  InitializeLevel();
  InitializePlayers();
  InitializeUI();
}

void GameManger::InitializeLevel() {
  CurrentLevel = StoredInt(Keys::CurrentLevel);
  if (LevelText) LevelText->text = std::to_string(static_cast<long long>(CurrentLevel) + 1);
  if (NextLevelText) NextLevelText->text = std::to_string(static_cast<long long>(CurrentLevel) + 2);

  Report(MetaData::Strings::Analytics::StartLevel, CurrentLevel);
  if (VandrelAnalyticsHelper::instance) VandrelAnalyticsHelper::instance->GameStart(CurrentLevel);

  StagePoints.clear();
  if (LevelHolder::instance) {
    for (const auto& board : LevelHolder::instance->StagesList) {
      MetaData::SpecialClasses::StagePoints points;
      if (board) {
        // Four separate tests on purpose: a marker may carry any of the tags, and a later marker
        // with the same tag wins.
        for (engine::Transform* child : ReadMarkers(*board)) {
          engine::GameObject& marker = child->gameObject();
          if (marker.CompareTag(Tags::BallPostionPlayerTag)) points.BallPostionPlayer = child->position();
          if (marker.CompareTag(Tags::BallPostionAiTag)) points.BallPostionAi = child->position();
          if (marker.CompareTag(Tags::GoalPostionTag)) points.GoalPostion = child->position();
          if (marker.CompareTag(Tags::GoalTag)) points.GoalObject = &marker;
        }
      }
      StagePoints.push_back(points);
    }
  }
  levelLength = static_cast<int>(StagePoints.size());
  if (levelLength == 0) engine::Log::Error("The level has no stage boards; nothing to play");

  LevelEvents::OnStarted().Invoke(LevelEvents::Started{CurrentLevel, levelLength});
}

void GameManger::InitializePlayers() {
  if (StagePoints.empty() || !playerInput) return;  // logged by InitializeLevel
  const auto& first = StagePoints.front();
  auto& world = engine::World::Current();

  std::string playerBall, playerMaterial;
  if (GameManager::Player) {
    playerBall = GameManager::Player->GetCurrantBall().ItemID;
    playerMaterial = GameManager::Player->GetCurrantPlayer().ItemID;
  }
  const auto& balls = BallsData.PlayersBallsSkins;
  if (auto it =
          std::find_if(balls.begin(), balls.end(), [&](const engine::Template& t) { return t.name == playerBall; });
      it != balls.end())
    playerInput->BallObject = world.Instantiate(*it, first.BallPostionPlayer, engine::Quaternion::Identity());

  const auto& materials = skinsData.SkinsMaterials;
  const bool hasMaterial = std::find(materials.begin(), materials.end(), playerMaterial) != materials.end();
  AdoptCharacter(*playerInput, SpawnCharacter(PlayerSkin, first.BallPostionPlayer + skinOffset,
                                              hasMaterial ? playerMaterial : std::string()));
  AdoptBall(*playerInput, playerInput, AiManger);
  SetPlayerPostions();

  if (!AiManger) return;
  if (CurrentLevel == 0) {
    // The first level teaches the shot: the player plays it alone.
    AiManger->SetEnabled(false);
    return;
  }

  const auto& aiBalls = BallsData.AiBallsSkins;
  if (!aiBalls.empty()) {
    const int n = CheckedIndex(StoredInt(Keys::AiCurrentBall), aiBalls.size(), Keys::AiCurrentBall);
    AiManger->BallObject = world.Instantiate(aiBalls[n], first.BallPostionAi, engine::Quaternion::Identity());
  }
  std::string aiMaterial;
  if (!materials.empty())
    aiMaterial = materials[CheckedIndex(StoredInt(Keys::AiCurrentSkin), materials.size(), Keys::AiCurrentSkin)];
  AdoptCharacter(*AiManger, SpawnCharacter(AiSkin, first.BallPostionAi + skinOffset, aiMaterial));
  AdoptBall(*AiManger, playerInput, AiManger);
  SetAiPostions();
  AiManger->Initialize(first.BallPostionAi, first.GoalPostion);
}

void GameManger::InitializeUI() {
  // The play panel is not hidden on the way: a player never sees it go.
  Show(WinPanel, false);
  Show(LosePanel, false);
  Show(GamePlayPanel, true);
}

void GameManger::HidePanels() {
  Show(GamePlayPanel, false);
  Show(WinPanel, false);
  Show(LosePanel, false);
}

void GameManger::ShowGift() {
  CurrentLevel = StoredInt(Keys::CurrentLevel);
  if (LevelText) LevelText->text = std::to_string(static_cast<long long>(CurrentLevel) + 1);
  Show(giftIcon, false);
  nextLevelIsGift = false;
  if (nextGift != 0 && (static_cast<long long>(CurrentLevel) + 2) % nextGift == 0) {
    Show(giftIcon, true);
    nextLevelIsGift = true;
  }
}

void GameManger::PlayerWin() {
  // A ball can still touch a goal once the level is over (a bounce rolling in, a ball left
  // resting in its last goal): the race is decided, so that goal neither counts nor names a
  // stage past the level's last.
  if (GameEnd || PlayerMovingToNextPoint) return;
  PlayerMovingToNextPoint = true;
  ++playerScore;
  countFailedShot = 0;
  ShowButton(skipButton, false);
  Play(SoundsEnum::Goal);
  LevelEvents::OnGoal().Invoke(LevelEvents::Goal{LevelEvents::Side::Player, playerScore - 1});
  StartSequence(GoalEffect(true));
}

void GameManger::AiWin() {
  if (GameEnd || AiMovingToNextPoint) return;
  AiMovingToNextPoint = true;
  ++AiScore;
  LevelEvents::OnGoal().Invoke(LevelEvents::Goal{LevelEvents::Side::Ai, AiScore - 1});
  StartSequence(GoalEffect(false));
}

engine::Sequence GameManger::GoalEffect(bool player) {
  engine::Handle<engine::GameObject> effects[2];
  if (levelLength > 0) {
    const int k = std::min((player ? playerScore : AiScore) - 1, levelLength - 1);
    if (engine::GameObject* goal = StagePoints[k].GoalObject.Get()) {
      engine::Transform& t = goal->transform();
      for (int i = 0; i < 2 && i < t.childCount(); ++i) effects[i] = &t.GetChild(i)->gameObject();
    }
  }
  for (auto& e : effects) Show(e, true);
  co_await engine::WaitSeconds(kGoalEffectSeconds);
  for (auto& e : effects) Show(e, false);
  if (player)
    SetPlayerPostions();
  else
    SetAiPostions();
}

void GameManger::SetPlayerPostions() {
  if (GameEnd || levelLength == 0 || !playerInput) return;
  UpdateDoneBar();
  const bool cleared = playerScore >= levelLength;
  if (cleared) {
    isPlayerWin = true;
    FinishLevel();
  }
  // After the last stage these calls find the level over and leave everything where it is.
  const auto& stage = StagePoints[cleared ? levelLength - 1 : playerScore];
  playerInput->Initialize(stage.BallPostionPlayer, stage.GoalPostion);
  if (cameraFollow) cameraFollow->MoveNextPoint(stage.BallPostionPlayer);
  PlayerMovingToNextPoint = false;
  playerInput->MoveState(true);
}

void GameManger::SetAiPostions() {
  if (GameEnd || levelLength == 0 || !AiManger) return;
  const bool cleared = AiScore >= levelLength;
  if (cleared) {
    isPlayerWin = false;
    FinishLevel();
  }
  const auto& stage = StagePoints[cleared ? levelLength - 1 : AiScore];
  AiManger->Initialize(stage.BallPostionAi, stage.GoalPostion);
  AiMovingToNextPoint = false;
  AiManger->MoveState(true);
}

void GameManger::UpdateDoneBar() {
  if (!LevelBar || levelLength == 0) return;
  StartSequence(DoneBar(static_cast<float>(playerScore) / static_cast<float>(levelLength)));
}

engine::Sequence GameManger::DoneBar(float target) {
  float value = LevelBar ? LevelBar->fillAmount() : target;
  while (value < target) {
    if (!LevelBar) co_return;
    LevelBar->SetFillAmount(value);
    value += kDoneBarStep;
    co_await engine::EndOfFrame();
  }
  if (LevelBar) LevelBar->SetFillAmount(target);
}

void GameManger::FinishLevel() {
  if (finished_) return;
  finished_ = true;
  GameEnd = true;

  if (playerInput) {
    playerInput->GameEnd = true;
    playerInput->MoveState(false);
    playerInput->SetEnabled(false);
  }
  const bool hasOpponent = CurrentLevel != 0 && AiManger;
  if (hasOpponent) {
    AiManger->GameEnd = true;
    AiManger->MoveState(false);
    AiManger->SetEnabled(false);
  }

  if (playerInput && playerInput->SkinsManger) Show(playerInput->SkinsManger->Canves, false);
  if (cameraFollow) cameraFollow->SetEnabled(false);
  if (engine::Transform* camera = CameraTransform(); camera && CameraLastPostion) {
    engine::TweenMove(*camera, CameraLastPostion->transform().position(), kCameraEndMoveSeconds);
    engine::TweenRotate(*camera, CameraLastPostion->transform().eulerAngles(), kCameraEndTurnSeconds);
  }

  const engine::Handle<SkinsManger> playerSkins = playerInput ? playerInput->SkinsManger : nullptr;
  const engine::Handle<SkinsManger> aiSkins = hasOpponent ? AiManger->SkinsManger : nullptr;
  // A win is saved before anything tells of it (the log, the trace, the analytics events): a
  // game killed in between has the next level to play, never a told win that was not kept.
  const int playedLevel = CurrentLevel;
  if (isPlayerWin) {
    CurrentLevel = engine::SaturatingAdd(CurrentLevel, 1);
    engine::PrefsStore::Current().SetInt(std::string(Keys::CurrentLevel), CurrentLevel);
  }
  LevelEvents::OnEnded().Invoke(LevelEvents::Ended{playedLevel, isPlayerWin});
  if (isPlayerWin) {
    Play(SoundsEnum::Win);
    Report(MetaData::Strings::Analytics::Win, playedLevel);
    if (VandrelAnalyticsHelper::instance) VandrelAnalyticsHelper::instance->GameFinish(true, playedLevel);
    SetAnimatorBool(playerSkins, "Win");
    SetAnimatorBool(aiSkins, "Lose");
    HidePanels();
    ShowButton(skipButton, false);
    // The level number has moved on (above) before the offers open: the surprise box reads it
    // as the level the player has now reached. The win panel comes when the offers are done.
    if (isCollectKey)
      ShowSurpriseBox();
    else
      ShowCollectKey();
    if (WinImage) engine::TweenScale(WinImage->transform(), engine::Vector3::One(), AnimationTime);
  } else {
    SetAnimatorBool(playerSkins, "Lose");
    SetAnimatorBool(aiSkins, "Win");
    Play(SoundsEnum::Lose);
    Report(MetaData::Strings::Analytics::Lose, CurrentLevel);
    if (VandrelAnalyticsHelper::instance) VandrelAnalyticsHelper::instance->GameFinish(false, CurrentLevel);
    HidePanels();
    ShowButton(skipButton, false);
    Show(LosePanel, true);
  }
}

void GameManger::Update() {
  if (!GameEnd) return;
  const engine::Handle<engine::GameObject> playerSkin = playerInput ? playerInput->SkinObject : nullptr;
  const engine::Handle<engine::GameObject> aiSkin = AiManger ? AiManger->SkinObject : nullptr;
  if (isPlayerWin) {
    Pose(playerSkin, FirstPostion);
    // CurrentLevel has already moved on: 1 means the level just won was the solo first level.
    if (CurrentLevel != 1) Pose(aiSkin, SecondPostion);
  } else {
    Pose(playerSkin, SecondPostion);
    Pose(aiSkin, FirstPostion);
  }
  if (engine::Transform* camera = CameraTransform(); camera && CameraLastPostion)
    camera->SetPositionAndRotation(CameraLastPostion->transform().position(),
                                   CameraLastPostion->transform().rotation());
}

engine::Transform* GameManger::CameraTransform() const {
  if (cameraFollow) return &cameraFollow->transform();
  if (engine::Camera* camera = engine::Camera::main()) return &camera->transform();
  return nullptr;
}
