#pragma once
// The game's shared vocabulary: enumerations, records and the fixed texts (scenes, tags, storage
// keys, analytics events, server paths) that every screen and level class names. Enumeration
// values are stored in preferences, catalog data and records, and several enumerator names are
// turned into text at run time, so both the numbers and the names below must never change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
}

struct MetaData {
  // Start-up states of the initializer.
  enum class InitEnum : int32_t {
    None = 0,
    ConnectionByServer = 1,
    Prepare = 2,
    DataFileSaves = 3,
    WorldLoaded = 4,
    DataPlayerFromDivice = 5,
    Ready = 6,
    NeverComplete = 7,
  };

  // Which cipher the secure preference store applies.
  enum class ScurityType : int32_t { None = 0, DES = 1, DES3 = 2 };

  // What a price or a reward is counted in. 3 was retired; it stays unused so that stored
  // values of the later currencies keep their meaning.
  enum class VirtualCurrency : int32_t {
    None = 0,
    AD = 1,
    Blueprint = 2,
    PlayTimes = 4,
    Score = 5,
    Gold = 6,
    Balloon = 7,
  };

  enum class Category : int32_t { None = 0, VirtualCurrency = 1, VirtualItem = 2 };

  // The kind of an item (not the catalog record of the same name).
  enum class VirtualItem : int32_t { Skin = 0, Ball = 1, NonConsumable = 2, Consumable = 3 };

  // Every character skin and ball skin. Value 1 is never an item. skin k is k + 1, ball k is
  // k + 37; a name containing "skin" marks a character skin, anything else a ball skin.
  enum class TypeItem : int32_t {
    none = 0,
    skin1 = 2,
    skin2,
    skin3,
    skin4,
    skin5,
    skin6,
    skin7,
    skin8,
    skin9,
    skin10,
    skin11,
    skin12,
    skin13,
    skin14,
    skin15,
    skin16,
    skin17,
    skin18,
    skin19,
    skin20,
    skin21,
    skin22,
    skin23,
    skin24,
    skin25,
    skin26,
    skin27,
    skin28,
    skin29,
    skin30,
    skin31,
    skin32,
    skin33,
    skin34,
    skin35,
    skin36,
    ball1 = 38,
    ball2,
    ball3,
    ball4,
    ball5,
    ball6,
    ball7,
    ball8,
    ball9,
    ball10,
    ball11,
    ball12,
    ball13,
    ball14,
    ball15,
    ball16,
    ball17,
    ball18,
    ball19,
    ball20,
    ball21,
    ball22,
    ball23,
    ball24,
    ball25,
    ball26,
    ball27,
    ball28,
    ball29,
    ball30,
    ball31,
    ball32,
    ball33,
    ball34,
    ball35,
    ball36,
    ball37,
    ball38,
    ball39,
    ball40,
    ball41,
    ball42,
  };

  struct Enumrations {
    // The two shelves of the menu shop.
    enum class IteamsType : int32_t { Skin = 0, Ball = 1 };
    enum class ObstacleType : int32_t { Static = 0, MoveLine = 1, MoveCircule = 2 };
    // The sound manager plays the audio sources whose object name is the enumerator's name.
    enum class SoundsEnum : int32_t { ShotBall = 0, Lose = 1, Win = 2, HitObject = 3, Goal = 4, Button = 5 };
  };

  // Enumerator <-> name text, for every enumeration above. ToName gives nothing for a number
  // that names no enumerator (TypeItem 1, or a value out of damaged data); FromName matches the
  // exact, case-sensitive name only.
  template <class E>
  static std::optional<std::string_view> ToName(E value);
  template <class E>
  static std::optional<E> FromName(std::string_view name);

  // Plain records, edited by designers as level and opponent assets.
  struct SpecialClasses {
    // Tuning of one opponent difficulty.
    struct AiData {
      float waitTime = 0;                // seconds before the opponent plans a shot
      float MistakePercentageRate = 0;   // 0..1 chance that a shot is planned to miss
      float GoodShotPercentageRate = 0;  // 0..1; 1 removes all aiming noise
      float ShotSensitivity = 0;         // largest aiming noise, in drag units
      bool operator==(const AiData&) const = default;

      friend void to_json(nlohmann::ordered_json& json, const AiData& data);
      // Throws std::invalid_argument naming the missing or mistyped field.
      friend void from_json(const nlohmann::ordered_json& json, AiData& data);
    };

    struct stage {
      // Name of the board template; level play resolves it to the template.
      std::string Board;
      bool operator==(const stage&) const = default;

      friend void to_json(nlohmann::ordered_json& json, const stage& data);
      friend void from_json(const nlohmann::ordered_json& json, stage& data);
    };

    struct LevelData {
      int32_t LevelId = 0;
      std::vector<stage> stages;  // in play order
      bool operator==(const LevelData&) const = default;

      friend void to_json(nlohmann::ordered_json& json, const LevelData& data);
      friend void from_json(const nlohmann::ordered_json& json, LevelData& data);
    };

    // Where one placed stage's actors stand, read from the stage's tagged markers.
    struct StagePoints {
      engine::Vector3 BallPostionPlayer;
      engine::Vector3 BallPostionAi;
      engine::Vector3 GoalPostion;
      engine::Handle<engine::GameObject> GoalObject;
    };
  };

  struct Strings {
    // The game loads and checks scenes only by "Main" and "InGame"; "Entry" is the first scene.
    struct Scenes {
      static constexpr std::string_view Entry = "Entry";
      static constexpr std::string_view Main = "Main";
      static constexpr std::string_view InGame = "InGame";
    };

    struct Tags {
      static constexpr std::string_view GoalTag = "Goal";
      static constexpr std::string_view GoalBoardTag = "GoalBoardObstacle";
      static constexpr std::string_view ObstacleTag = "Obstacle";
      static constexpr std::string_view MoveObstacle = "ObstacleMove";
      static constexpr std::string_view BallTag = "Ball";
      static constexpr std::string_view GoldTag = "Gold";
      static constexpr std::string_view KeyTag = "Key";
      static constexpr std::string_view BallPostionPlayerTag = "BallPostionPlayer";
      static constexpr std::string_view BallPostionAiTag = "BallPostionAi";
      static constexpr std::string_view GoalPostionTag = "GoalPostion";
      static constexpr std::string_view RewardPostionTag = "RewardPostion";
    };

    // Preference keys written directly, as integers or plain strings.
    struct Keys {
      static constexpr std::string_view FirstTime = "FirstTime";
      static constexpr std::string_view CurrentLevel = "CurrentLevel";  // zero-based
      static constexpr std::string_view Music = "Music";
      static constexpr std::string_view SoundsEffect = "SoundsEffect";
      static constexpr std::string_view ComeFromGame = "ComeFromGame";
      static constexpr std::string_view CurrentSkin = "CurrentSkin";
      static constexpr std::string_view CurrentBall = "CurrentBall";
      static constexpr std::string_view OwnedSkins = "OwnedSkins";
      static constexpr std::string_view OwnedBalls = "OwnedBalls";
      static constexpr std::string_view AiCurrentSkin = "AiCurrentSkin";
      static constexpr std::string_view AiCurrentBall = "AiCurrentBall";
      static constexpr std::string_view RateUsAfter = "RateUsAfter";
      static constexpr std::string_view RateUsShowed = "RateUsShowed";
      // Followed by the generated level's number; see LevelRecipeKey.
      static constexpr std::string_view LevelRecipe = "Level";
      static constexpr std::string_view FirstOpenGame = "V2_FirstOpenGame";
      static constexpr std::string_view CountBalloon = "CountBalloon";
      // The best reward chest's unlocks bought with an advertisement and not used yet.
      static constexpr std::string_view ChestExtraUnlocks = "ChestExtraUnlocks";
    };

    // Preference keys whose values go through the secure store, enciphered.
    struct ScurityKeys {
      static constexpr std::string_view Gold = "Gold";
      static constexpr std::string_view ItemPlayer = "ItemPlayer";
      static constexpr std::string_view ItemBlueprint = "ItemBlueprint";
      static constexpr std::string_view CurrentPlayer = "CurrentPlayer";
      static constexpr std::string_view CurrentShield = "CurrentShield";
      static constexpr std::string_view PlayerName = "PlayerName";
      static constexpr std::string_view PromoCode = "PromoCode";
      static constexpr std::string_view TotalPoint = "TotalPoint";
      // Both counters were always kept under one key; the endless name is an alias of it.
      static constexpr std::string_view CountAdsAfterMission = "CountAdsAfterMission";
      static constexpr std::string_view CountAdsAfterEndless = "CountAdsAfterMission";
      static constexpr std::string_view CountPlayGame = "CountPlayGame";
      static constexpr std::string_view CounterContinue = "CounterContinue";
      static constexpr std::string_view CurrentScore = "CurrentScore";
      static constexpr std::string_view BestScore = "BestScore";
      static constexpr std::string_view LegaResult = "LegaResult";
      static constexpr std::string_view Levels = "Levels";
      static constexpr std::string_view Installation = "INSTALLATION";
    };

    // Analytics event names. The ones ending in "_" take the zero-based level: LevelEventName.
    struct Analytics {
      static constexpr std::string_view FirstOpenGame = "V2_FirstOpenGame";
      static constexpr std::string_view MainScene = "V2_MainScene";
      static constexpr std::string_view StartGame = "V2_StartGame";
      static constexpr std::string_view ScreenView = "ScreenView";
      static constexpr std::string_view StartLevel = "V2_StartLevel_";
      static constexpr std::string_view Win = "V2_Win_";
      static constexpr std::string_view Lose = "V2_Lose_";
      static constexpr std::string_view SkipLevel = "V2_SkipLevel_";
      static constexpr std::string_view AdInterstitial = "V2_AdInterstitial";
      static constexpr std::string_view AdReward = "V2_AdReward";
      static constexpr std::string_view AdRewardSkin = "V2_AdRewardSkin";
      static constexpr std::string_view Ad = "V2_Ad";
      static constexpr std::string_view Exit = "V2_Exit";
    };
  };

  struct ConstVariable {
    // Paths of the promo-code service, appended to the game server's base address.
    struct SupServer {
      static constexpr std::string_view Promo = "/PromoCodeTable/PromoCodePlayer.aspx";
      static constexpr std::string_view PromoSend = "/PromoCodeTable/SetPromoPlayer.aspx";
      static constexpr std::string_view PromoCode = "/PromoCodeTable/APIZorbel.aspx";
    };

    // Generated level recipes are written for numbers 0 .. GeneratedLevelCount - 1 only.
    static constexpr int32_t GeneratedLevelCount = 1000;
  };

  // Event name followed by the zero-based level in decimal: ("V2_Win_", 4) -> "V2_Win_4".
  static std::string LevelEventName(std::string_view eventPrefix, int32_t level);
  // Key of an opened chest or track reward: (10, 5) -> "10_5".
  static std::string RewardKey(int32_t id, int32_t value);
  // Key of the recipe of generated level n: 7 -> "Level7".
  static std::string LevelRecipeKey(int32_t n);
};
