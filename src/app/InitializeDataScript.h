#pragma once
// Holds the run-time settings record and the catalog read at start-up.

#include <optional>
#include <string>

#include "core/VandrelCore.h"
#include "engine/Component.h"

class InitializeDataScript : public engine::Component {
 public:
  // The run-time settings, with what the promo service last sent.
  struct Setting {
    std::string URLSupServer;
    std::string URLPromo;
    std::string URLPromoSend;
    std::string URLPromoCode;
    VandrelCore::PromoCodeScript promoCodeScript;  // the last code-table answer read
    VandrelCore::PWPromo promoPass;                // the code digests
    VandrelCore::PromoCode promoCode;              // the campaign's reward
    VandrelCore::PromoUser PromoPlayer;            // this player's redemptions
  };

  static InitializeDataScript* instance;
  Setting SettingGame;
  std::optional<VandrelCore::VandrelIAPManagerRun> IAP;  // empty until read, or when it failed its check

 protected:
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};
