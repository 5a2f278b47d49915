#pragma once
// The one place where gold is paid and taken and items and blueprint pieces are granted. Every
// change is written to the secure store at once, then `EconomyChanged` tells the gold displays.

#include <optional>
#include <string>
#include <string_view>

#include "app/GameManager.h"
#include "core/VandrelCore.h"
#include "engine/Component.h"

class EconomyScript : public engine::Component {
 public:
  static EconomyScript* Instance;
  // The configured cipher values and the catalog digest (build settings).
  static std::string PinDES, InitializerPinDES, PinDES3, InitializerPinDES3;
  static std::string hash;

  GameManager::Callback EconomyChanged;
  VandrelCore::PlayerItem shortItem;

  // Negative amounts are refused with a warning (nothing changes; TakeGold returns false); a
  // balance that would pass the largest int stays there.
  void GiveGold(int Amount, bool IsSaveLoad);
  bool TakeGold(int Amount, bool EnableMessage, bool IsSaveLoad);

  // The one check for an amount of gold, whatever it comes from (code, designer data, a server
  // answer): a whole number from 0 to the largest int, or nothing, with a warning naming
  // `origin`, for anything else. Text is a decimal number as ParseDecimal reads it.
  static std::optional<int> CheckedAmount(long long amount, std::string_view origin);
  static std::optional<int> CheckedAmount(std::string_view text, std::string_view origin);
  void GivePlayerItem(const std::string& item, bool SaveToServer);
  void GivePlayerListItem(bool OnRestore);
  void SetPlayerItem(const std::string& shortItemJson);
  void GivePlayerBlueprint(const std::string& item);

  // Loads the static cipher fields and digest from the build settings (first use of the class).
  static void LoadSettings();

 protected:
  void Awake() override;
  void OnDestroy() override;
};
