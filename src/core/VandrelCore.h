#pragma once
// The catalog records: one entry per character skin and ball skin, the pieces that unlock the
// blueprint items, and the lists the profile stores. Records go to and from JSON with one member
// per field in declaration order, enumerations as integers and unset strings as "", because the
// packaged catalog and the stored profile are kept in exactly that text. Reading ignores members
// it does not know and gives a missing member its default.
// The codecs are in VandrelCoreJson.cpp; the logger and the catalog read in VandrelCore.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/MetaData.h"

struct VandrelCore {
  // One piece of a blueprint item. Only BlueprintId is read: a held piece is known by it alone.
  struct Blueprint {
    int32_t Id = 0;
    std::string BlueprintId;
    MetaData::VirtualCurrency VC = MetaData::VirtualCurrency::AD;
    int32_t Value = 0;
    int32_t Amount = 0;
    bool operator==(const Blueprint&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const Blueprint& data);
    friend void from_json(const nlohmann::ordered_json& json, Blueprint& data);
  };

  struct Upgrade {
    std::string Name;
    int32_t Value = 0;
    float Price = 0;
    bool operator==(const Upgrade&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const Upgrade& data);
    friend void from_json(const nlohmann::ordered_json& json, Upgrade& data);
  };

  // One catalog entry; also the form of an owned item.
  struct VirtualItem {
    std::string DisplayName;
    std::string ItemID;  // equals the name of Type
    // 3 is the retired currency: an entry that never says how it is obtained matches neither
    // the gold shelf nor the blueprint offers.
    MetaData::VirtualCurrency VC = static_cast<MetaData::VirtualCurrency>(3);
    int32_t Currency = 0;  // pieces needed, for a Blueprint item
    int32_t CountArray = 0;
    std::vector<VandrelCore::Blueprint> Blueprint;  // in the order they are granted
    std::vector<VandrelCore::Upgrade> Upgrade;
    MetaData::Category Category = MetaData::Category::VirtualItem;
    MetaData::VirtualItem Item = MetaData::VirtualItem::Skin;
    MetaData::TypeItem Type = MetaData::TypeItem::none;
    std::string StartDurationId;
    std::string AssociatedId;
    int32_t Amount = 0;
    int32_t Free = 0;
    int32_t XPLevelRequired = 0;
    bool operator==(const VirtualItem&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const VirtualItem& data);
    friend void from_json(const nlohmann::ordered_json& json, VirtualItem& data);
  };

  // Short form of the owned items.
  struct PlayerItem {
    std::vector<MetaData::TypeItem> listOfItem;
    bool operator==(const PlayerItem&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PlayerItem& data);
    friend void from_json(const nlohmann::ordered_json& json, PlayerItem& data);
  };

  // The owned items as stored under "ItemPlayer".
  struct ItemPlayerList {
    std::vector<VirtualItem> list;
    bool operator==(const ItemPlayerList&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const ItemPlayerList& data);
    friend void from_json(const nlohmann::ordered_json& json, ItemPlayerList& data);
  };

  // The pieces held as stored under "ItemBlueprint".
  struct ItemBlueprintList {
    std::vector<Blueprint> list;
    bool operator==(const ItemBlueprintList&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const ItemBlueprintList& data);
    friend void from_json(const nlohmann::ordered_json& json, ItemBlueprintList& data);
  };

  // The catalog. Lookups by id or type take the first match in this order.
  struct VandrelIAPManagerRun {
    std::vector<VirtualItem> VI;
    bool operator==(const VandrelIAPManagerRun&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const VandrelIAPManagerRun& data);
    friend void from_json(const nlohmann::ordered_json& json, VandrelIAPManagerRun& data);
  };

  // ---- Promo codes: the service's code table, the campaign's reward, a player's redemptions ----

  // One code: its id, the plain code (empty in what the service sends) and its digest.
  struct PW {
    int32_t Id = 0;
    std::string Pass;
    std::string Hash;
    bool operator==(const PW&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PW& data);
    friend void from_json(const nlohmann::ordered_json& json, PW& data);
  };

  struct PWPromo {
    std::vector<PW> pwPromoList;
    bool operator==(const PWPromo&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PWPromo& data);
    friend void from_json(const nlohmann::ordered_json& json, PWPromo& data);
  };

  // One entry of a campaign's reward.
  struct Promo {
    MetaData::Category category = MetaData::Category::None;
    MetaData::VirtualCurrency vc = MetaData::VirtualCurrency::None;
    MetaData::TypeItem vi = MetaData::TypeItem::none;
    int32_t value = 0;
    bool operator==(const Promo&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const Promo& data);
    friend void from_json(const nlohmann::ordered_json& json, Promo& data);
  };

  // The current campaign: the same reward for every code. The key and date are carried only.
  struct PromoCode {
    std::string promoCodeKey;
    std::string dateTime;
    std::vector<Promo> listPromo;
    bool operator==(const PromoCode&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PromoCode& data);
    friend void from_json(const nlohmann::ordered_json& json, PromoCode& data);
  };

  // The answer to the code-table request.
  struct PromoCodeScript {
    PWPromo promoPass;
    PromoCode promoCode;
    bool operator==(const PromoCodeScript&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PromoCodeScript& data);
    friend void from_json(const nlohmann::ordered_json& json, PromoCodeScript& data);
  };

  // One redemption: a player name and a code id in decimal.
  struct PromoPlayer {
    std::string Player;
    std::string PromoCode;
    bool operator==(const PromoPlayer&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PromoPlayer& data);
    friend void from_json(const nlohmann::ordered_json& json, PromoPlayer& data);
  };

  // The answer to the player's-redemptions request.
  struct PromoUser {
    std::vector<PromoPlayer> PlayerList;
    bool operator==(const PromoUser&) const = default;

    friend void to_json(nlohmann::ordered_json& json, const PromoUser& data);
    friend void from_json(const nlohmann::ordered_json& json, PromoUser& data);
  };

  // Authoring holder for catalog entries; the game itself reads the packaged asset instead.
  struct VandrelIAPManager {
    std::vector<VirtualItem> VI;
    static inline VandrelIAPManager* instance = nullptr;
    // Called when the asset is enabled.
    void OnEnable() { instance = this; }
  };

  struct Logger {
    static void Log(std::string_view PrintLog);
    static void LogError(std::string_view PrintLog);
    static void LogWarning(std::string_view PrintLog);
  };

  // Compact JSON (no spaces), the exact text that is stored and packaged.
  template <class Record>
  static std::string ToJsonText(const Record& record);
  // Throws std::invalid_argument naming the record and, for a mistyped member, its path
  // ("VirtualItem: \"Blueprint[0].VC\" must be an integer"); the text itself is not quoted.
  template <class Record>
  static Record FromJsonText(std::string_view text);

  // Loads the text resource "IAP" and checks it against the configured catalog digest. Nothing,
  // with an error line naming the file, when it is missing, changed or cannot be read.
  static std::optional<VandrelIAPManagerRun> ReadIAP();
  // Nothing when the MD5 of `assetText` is not exactly `digest` (a changed or damaged asset).
  // A text that matches but is not Base64 or not catalog JSON is a broken build: throws
  // std::runtime_error.
  static std::optional<VandrelIAPManagerRun> ReadIAP(std::string_view assetText, std::string_view digest);
};
