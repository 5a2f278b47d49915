#pragma once
// The one local player's profile: gold, owned items, blueprint pieces, the selected character and
// ball, scores and the guest name. Every update writes its value through the secure store at
// once, so the profile survives restarts.

#include <optional>
#include <string>
#include <vector>

#include "core/MetaData.h"
#include "core/VandrelCore.h"

class MinePlayer {
 public:
  std::string OneSign;
  std::string PicturePlayer;  // sprite name; no reader in the game
  std::string NamePlayer;
  int CurrantLevel = 0;
  int Level = 0;
  std::string Contry;
  std::string Grops;
  int BestScore = 0;
  int CurrentScore = 0;
  int CountAds = 0;
  int LegaResult = 0;
  int Point = 0;
  int Gold = 0;
  std::optional<VandrelCore::VirtualItem> CurrantPlayer;
  std::optional<VandrelCore::VirtualItem> CurrantShield;
  std::vector<VandrelCore::VirtualItem> Items;
  std::vector<VandrelCore::Blueprint> blueprint;
  std::string promoCodeValue;

  // Queries.
  VandrelCore::VirtualItem GetCurrantPlayer();
  VandrelCore::VirtualItem GetCurrantBall();
  bool IsOwned(const std::string& Id) const;
  bool IsOwnedBlueprint(const std::string& Id) const;
  bool IsSelected(const std::string& Id) const;
  int GetRemainingBlueprint(const std::string& Id) const;

  // Selection.
  VandrelCore::VirtualItem GetCurrantPlayerOrDefault();
  VandrelCore::VirtualItem GetCurrantShieldOrDefault();
  void SetCurrantPlayer(MetaData::TypeItem type);
  void SetCurrantShield(MetaData::TypeItem type);

  // Updates.
  void UpdateCurrentScore(int Value);
  void UpdateBestScoreWithoutLeague(int Value);
  void UpdateBestScore(int Value);
  void UpdateLeaderBoard(int Value);
  void UpdateLevel(int Value);
  void UpdateCountPlay(int Value);

  // Loads.
  void GetCurrentScore();
  void GetBestScore();

  void RestData();
};
