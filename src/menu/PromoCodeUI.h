#pragma once
// The promo-code window of the main menu: the player types a code and redeems it. The code is
// checked here against the digests the promo service sent; a good one pays the campaign's
// reward through the economy, shows it on the reward panel, joins the redeemed list under
// "PromoCode" and is reported to the service.
//
// The same window carries the developer tools that make code tables (also reachable without a
// window as `bendshot-tools promo-codes`).

#include <filesystem>
#include <functional>
#include <string>

#include "core/VandrelCore.h"
#include "menu/PromoCodeRewardScript.h"
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/InputField.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Text.h"

class PromoCodeUI : public engine::Component {
 public:
  static constexpr const char* kInsertMessage = "Insert the promotion code to redeem your gift.";
  static constexpr const char* kInvalidMessage = "Invalid code please check and try again.";
  static constexpr const char* kRedeemedMessage = "This code has already been redeemed";
  static constexpr engine::Color kRed{1, 0, 0, 1};

  engine::Handle<engine::Button> takePromoButton;
  engine::Handle<engine::Button> closeButton;
  engine::Handle<engine::InputField> inputText;
  engine::Handle<engine::Text> contantText;
  VandrelCore::PromoCode promoCode;  // a campaign being authored, for CreateJson
  engine::Random _random;            // default seed: the in-game tool's codes repeat run to run
  // The menu's reward panel (its promoReward); the scene builder wires it.
  engine::Handle<PromoCodeRewardScript> promoReward;
  // Where Create100Json writes its Resources folder; empty: the player's data folder.
  std::filesystem::path toolFolder;

  void TakePromoOnClick();
  void CloseOnClick();
  void SetPromoCode(int Id);
  void UpdatePromoCode(const std::string& hash);
  void InvalidPromoCode();
  void WeGetPromoCode();

  // Developer tools.
  void CreateJson();
  void Create100Json();
  std::string RandomString(int size, bool lowerCase);

  // The tools' work, shared with bendshot-tools. `nextCode` gives each plain code in turn.
  static VandrelCore::PWPromo MakeCodeTable(int count, const std::function<std::string()>& nextCode);
  // Writes folder/Resources/Promo.json (ids, codes, digests), PromoKeys.json (ids and codes) and
  // PromoHash.json (ids and digests, the table the service sends); each replaced, mode 0600.
  // Returns the digest table's JSON. Throws std::runtime_error naming a file it cannot write.
  static std::string WriteCodeTables(const VandrelCore::PWPromo& table, const std::filesystem::path& folder);
  // Replaces the campaign's key by its digest and returns the campaign's JSON.
  static std::string SealCampaign(VandrelCore::PromoCode& campaign);

 protected:
  // The buttons are bound at creation, so they work in the very frame the window first shows;
  // the first showing sets the message.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Message(const char* text, engine::Color colour);
};
