/*
 * Copies the player's gold into a text at creation and on each economy change; without a player
 * the text keeps what it had.
 */
#include "menu/HeaderScript.h"

#include "app/EconomyScript.h"
#include "app/MinePlayer.h"

void HeaderScript::Awake() {
  if (EconomyScript::Instance) EconomyScript::Instance->EconomyChanged.Add<&HeaderScript::SetGoldText>(this);
  SetGoldText();
}

void HeaderScript::OnDestroy() {
  if (EconomyScript::Instance) EconomyScript::Instance->EconomyChanged.Remove<&HeaderScript::SetGoldText>(this);
}

void HeaderScript::SetGoldText() {
  if (goldText && GameManager::Player) goldText->text = std::to_string(GameManager::Player->Gold);
}
