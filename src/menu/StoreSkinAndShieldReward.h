#pragma once
// The click of a balloon-reward card. In the store (scene "Main") an opened item card puts its
// item on; the same card in the level's chest presses the chest's unlock while it can be pressed.

#include "engine/Component.h"

class StoreSkinAndShieldReward : public engine::Component {
 public:
  void TakeItemOnClick();

 protected:
  void Awake() override;
};
