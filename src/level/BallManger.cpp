#include "level/BallManger.h"

#include "app/EconomyScript.h"
#include "core/MetaData.h"
#include "level/AiManger.h"
#include "level/BalloonInGameManager.h"
#include "level/GameManger.h"
#include "level/PlayerInput.h"
#include "level/SoundManger.h"
#include "engine/World.h"

using engine::Vector3;
using Tags = MetaData::Strings::Tags;

namespace {

constexpr int kGoldPerPiece = 50;
// From this many failed shots on one stage the player may skip it.
constexpr int kFailedShotsForSkip = 3;

bool IsBounceTag(const engine::GameObject& other) {
  return other.CompareTag(Tags::ObstacleTag) || other.CompareTag(Tags::GoalBoardTag) ||
         other.CompareTag(Tags::BallTag) || other.CompareTag(Tags::MoveObstacle);
}

}  // namespace

void BallManger::Awake() {
  rigidbody = gameObject().GetComponent<engine::Rigidbody>();
  startPostion = transform().position();
}

void BallManger::OnCollisionEnter(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  if (!other) return;
  GameManger* level = GameManger::instance;

  if (other->CompareTag(Tags::GoalTag)) {
    // A goal ends the flight; the level flow moves the ball on, so no bounce and no reset.
    if (isPlayerBall) {
      if (playerInput) playerInput->MoveState(false);
      if (level) level->PlayerWin();
    } else {
      if (AiManger) AiManger->stopMove = true;
      if (level) level->AiWin();
    }
    return;
  }

  if (IsBounceTag(*other)) {
    if (isPlayerBall) {
      if (playerInput) playerInput->MoveState(false);
      if (SoundManger::instance) SoundManger::instance->PlaySound(MetaData::Enumrations::SoundsEnum::HitObject);
      if (level && ++level->countFailedShot >= kFailedShotsForSkip && level->skipButton)
        level->skipButton->gameObject().SetActive(true);
    } else if (AiManger) {
      AiManger->stopMove = true;
    }
    if (rigidbody) {
      rigidbody->SetConstraints(engine::RigidbodyConstraints::None);
      // The bounce mirrors the way from where the ball was created to here, not its flight.
      const Vector3 d = transform().position() - startPostion;
      const Vector3 n = collision.contacts.empty() ? Vector3::Zero() : collision.contacts.front().normal;
      const Vector3 r = Vector3::Reflect(d, n);
      // A ball bounced at the very spot it was created has no direction to mirror: it gets no
      // speed rather than a NaN velocity (Normalized gives zero for the zero vector).
      rigidbody->SetVelocity(r.Normalized() * BallBounceForce);
    }
    StartSequence(rePos(2, false));
    return;
  }

  // Pick-ups are the player's alone; the opponent's ball passes through them.
  if (!isPlayerBall) return;
  if (other->CompareTag(Tags::KeyTag)) {
    if (BalloonInGameManager::instance) BalloonInGameManager::instance->IncreaseBalloon();
    if (level) level->isCollectKey = true;
    world().Destroy(other);
    if (level) ++level->CollectedKeys;
  } else if (other->CompareTag(Tags::GoldTag)) {
    if (EconomyScript::Instance) EconomyScript::Instance->GiveGold(kGoldPerPiece, true);
    world().Destroy(other);
    if (level) ++level->CollectedGold;
  }
}

engine::Sequence BallManger::rePos(float time, bool isWin) {
  co_await engine::WaitSeconds(time);
  if (rigidbody) rigidbody->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
  if (!isWin) {
    if (isPlayerBall) {
      if (playerInput) playerInput->RunMove();
    } else if (AiManger) {
      AiManger->RunMove();
    }
  }
  if (rigidbody) rigidbody->SetVelocity(Vector3::Zero());
}
