/*
 * Ties the reward panel's close button to hiding the panel, and drops that binding when the
 * component is destroyed.
 */
#include "menu/PromoCodeRewardScript.h"

#include "engine/GameObject.h"

void PromoCodeRewardScript::Awake() {
  if (engine::Button* close = closeButton.Get()) close->onClick.Add<&PromoCodeRewardScript::CloseOnClick>(this);
}

void PromoCodeRewardScript::OnDestroy() {
  if (engine::Button* close = closeButton.Get()) close->onClick.RemoveAllOf(this);
}

void PromoCodeRewardScript::CloseOnClick() { gameObject().SetActive(false); }
