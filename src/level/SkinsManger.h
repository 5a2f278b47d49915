#pragma once
// On a character template: its floating label, its animation controller ("Shot" trigger, "Win"
// and "Lose" booleans) and the renderer whose material is the character skin.

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"

class SkinsManger : public engine::Component {
 public:
  engine::Handle<engine::GameObject> Canves;
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::MeshRenderer> SkinRenderer;
};
