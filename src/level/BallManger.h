#pragma once
// On every ball: decides what a contact means (goal, bounce, pick-up) and resets the ball two
// seconds after a bounce.

#include "engine/GameObject.h"
#include "engine/Rigidbody.h"

class PlayerInput;
class AiManger;

class BallManger : public engine::Component {
 public:
  float BallBounceForce = 1;
  bool isPlayerBall = false;
  engine::Handle<engine::Rigidbody> rigidbody;
  engine::Handle<PlayerInput> playerInput;
  engine::Handle<::AiManger> AiManger;
  engine::Vector3 startPostion;

  engine::Sequence rePos(float time, bool isWin);

 protected:
  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
};
