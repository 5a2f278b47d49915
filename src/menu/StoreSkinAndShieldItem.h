#pragma once
// The click of a catalog card of the store: a revealed card puts its item on.

#include "engine/Component.h"

class BestRewardItemScript;

class StoreSkinAndShieldItem : public engine::Component {
 public:
  void TakeItemOnClick();

 protected:
  void Awake() override;
};
