/*
 * Pins the numbers, names, fixed texts and JSON forms that other data depends on. The enumeration
 * tests turn numbers into names and back, both by sweeping whole ranges and by fixed tables, so a
 * shifted number or a changed spelling fails. The record tests write AiData and LevelData to JSON,
 * read them back, and feed in malformed text to check the exact error. A failed read must also
 * leave the target record unchanged, which ExpectRejected checks for every bad input.
 */
#include "core/MetaData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using TypeItem = MetaData::TypeItem;
using AiData = MetaData::SpecialClasses::AiData;
using LevelData = MetaData::SpecialClasses::LevelData;
using Stage = MetaData::SpecialClasses::stage;

// ---- TypeItem -----------------------------------------------------------------------------

TEST(MetaDataTypeItem, ValueOneAndOutOfRangeNumbersNameNoItem) {
  // 80 is the first number past ball42, which is 79; 1 is a hole inside the range.
  for (int32_t value : {1, -1, 80, 1000}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(MetaData::ToName(static_cast<TypeItem>(value)).has_value());
  }
}

// Every value 0..79 except 1 has exactly the name the numbering rule gives, and reads back.
TEST(MetaDataTypeItem, EveryItemRoundTripsThroughItsName) {
  int named = 0;
  for (int32_t value = 0; value < 80; ++value) {
    SCOPED_TRACE(value);
    if (value == 1) continue;
    // Characters sit one above their number and balls 37 above theirs: 2 is skin1, 37 is skin36,
    // 38 is ball1 and 79 is ball42.
    const std::string expected = value == 0    ? "none"
                                 : value <= 37 ? "skin" + std::to_string(value - 1)
                                               : "ball" + std::to_string(value - 37);
    const auto name = MetaData::ToName(static_cast<TypeItem>(value));
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, expected);
    EXPECT_EQ(MetaData::FromName<TypeItem>(expected), static_cast<TypeItem>(value));
    ++named;
  }
  // Eighty values less the skipped 1; this also proves that the loop did not pass over any other.
  EXPECT_EQ(named, 79);
  EXPECT_EQ(MetaData::ToName(TypeItem::skin36), "skin36");
  EXPECT_EQ(MetaData::ToName(TypeItem::ball1), "ball1");
}

// Screens decide "character or ball" by whether the item's name contains "skin".
TEST(MetaDataTypeItem, OnlyCharacterSkinNamesContainSkin) {
  // Both names carry the number 12, so the prefix alone makes the difference.
  EXPECT_NE(MetaData::ToName(TypeItem::skin12)->find("skin"), std::string_view::npos);
  EXPECT_EQ(MetaData::ToName(TypeItem::ball12)->find("skin"), std::string_view::npos);
}

TEST(MetaDataTypeItem, NamesOutsideTheRuleAreRejected) {
  // Several of these would land on a real or unused number if only the arithmetic were applied:
  // skin0 gives 1, the hole; skin37 gives 38, which is ball1; ball0 gives 37, which is skin36. The
  // reader must therefore check each family's bounds, and also refuse leading zeros, other letter
  // cases and surrounding spaces.
  for (std::string_view name : {"", "1", "38", "skin0", "skin37", "ball0", "ball43", "skin01", "ball007", "Skin1",
                                "SKIN1", "None", " skin1", "skin1 ", "skin", "ball"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(MetaData::FromName<TypeItem>(name).has_value());
  }
}

// ---- The other enumerations ---------------------------------------------------------------

// Sweeps a range well past the defined numbers: every number with a name must read back from
// that name, and exactly `expectedNamed` numbers may have one (catches a gap filled or lost).
template <class E>
void ExpectNamesRoundTrip(int expectedNamed) {
  int named = 0;
  // Starts below zero and runs to 39, so a name given to a negative or too large number is counted
  // as well.
  for (int32_t value = -3; value < 40; ++value) {
    const auto name = MetaData::ToName(static_cast<E>(value));
    // A number without a name is not a failure by itself; the count after the loop decides whether
    // there are too many or too few.
    if (!name) continue;
    ++named;
    SCOPED_TRACE(*name);
    EXPECT_EQ(MetaData::FromName<E>(*name), static_cast<E>(value));
  }
  EXPECT_EQ(named, expectedNamed);
  // Text that names nothing must give an empty result, not some default enumerator.
  EXPECT_FALSE(MetaData::FromName<E>("").has_value());
  EXPECT_FALSE(MetaData::FromName<E>("NoSuchName").has_value());
}

TEST(MetaDataEnumerations, EveryEnumeratorRoundTripsThroughItsName) {
  ExpectNamesRoundTrip<MetaData::InitEnum>(8);
  ExpectNamesRoundTrip<MetaData::ScurityType>(3);
  // Seven names although Balloon is number 7, because number 3 has none.
  ExpectNamesRoundTrip<MetaData::VirtualCurrency>(7);
  ExpectNamesRoundTrip<MetaData::Category>(3);
  ExpectNamesRoundTrip<MetaData::VirtualItem>(4);
  ExpectNamesRoundTrip<MetaData::Enumrations::IteamsType>(2);
  ExpectNamesRoundTrip<MetaData::Enumrations::ObstacleType>(3);
  ExpectNamesRoundTrip<MetaData::Enumrations::SoundsEnum>(6);
}

// Numbers are stored in saves and catalog data, names drive sound lookup: neither may drift.
struct FixedEnumerator {
  // The number and name as the code gives them, beside the ones they must have. The name stays
  // optional so that a lost name can be compared rather than dereferenced.
  int32_t value;
  std::optional<std::string_view> name;
  int32_t expectedValue;
  std::string_view expectedName;
};

// Reduces an enumerator of any type to a plain number and name, so that one table can hold rows
// from different enumerations.
template <class E>
FixedEnumerator Fixed(E e, int32_t expectedValue, std::string_view expectedName) {
  return {static_cast<int32_t>(e), MetaData::ToName(e), expectedValue, expectedName};
}

TEST(MetaDataEnumerations, FixedValuesAndNames) {
  using E = MetaData::Enumrations;
  const FixedEnumerator cases[] = {
      Fixed(MetaData::InitEnum::DataPlayerFromDivice, 5, "DataPlayerFromDivice"),
      Fixed(MetaData::InitEnum::NeverComplete, 7, "NeverComplete"),
      Fixed(MetaData::ScurityType::DES3, 2, "DES3"),
      Fixed(MetaData::VirtualCurrency::Blueprint, 2, "Blueprint"),
      Fixed(MetaData::VirtualCurrency::PlayTimes, 4, "PlayTimes"),
      Fixed(MetaData::VirtualCurrency::Balloon, 7, "Balloon"),
      Fixed(MetaData::Category::VirtualItem, 2, "VirtualItem"),
      Fixed(MetaData::VirtualItem::Consumable, 3, "Consumable"),
      Fixed(TypeItem::skin1, 2, "skin1"),
      Fixed(TypeItem::ball42, 79, "ball42"),
      Fixed(E::IteamsType::Ball, 1, "Ball"),
      Fixed(E::ObstacleType::MoveCircule, 2, "MoveCircule"),
      Fixed(E::SoundsEnum::HitObject, 3, "HitObject"),
      Fixed(E::SoundsEnum::Button, 5, "Button"),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedName);
    EXPECT_EQ(c.value, c.expectedValue);
    // An empty optional is unequal to any text, so an enumerator that lost its name fails here
    // without undefined behaviour.
    EXPECT_EQ(c.name, c.expectedName);
  }
  // The gap between Blueprint, 2, and PlayTimes, 4, must stay unnamed. Catalog items that leave
  // out their currency still carry this number.
  EXPECT_FALSE(MetaData::ToName(static_cast<MetaData::VirtualCurrency>(3)).has_value());
}

// ---- Texts --------------------------------------------------------------------------------

// Each of these texts is read or written by something outside the code, so a rename that the
// compiler accepts still breaks it; that is why they are pinned here letter for letter:
// - the tags are spelled in the boards and templates under assets/, which tag objects by them;
// - the scene names are what play scripts, recordings and traces say ("until scene Main");
// - the keys name values in the player's saved store (the two ad counters share one on
//   purpose), so a new spelling would lose what is already saved;
// - the server paths are the promo server's protocol, which the deployed service answers.
TEST(MetaDataStrings, TagsScenesAndServerPaths) {
  using S = MetaData::Strings;
  using P = MetaData::ConstVariable::SupServer;
  // Both sides are string views, so they are compared by content and not by address.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {S::Tags::GoalTag, "Goal"},
      {S::Tags::GoalBoardTag, "GoalBoardObstacle"},
      {S::Tags::ObstacleTag, "Obstacle"},
      {S::Tags::MoveObstacle, "ObstacleMove"},
      {S::Tags::BallTag, "Ball"},
      {S::Tags::GoldTag, "Gold"},
      {S::Tags::KeyTag, "Key"},
      {S::Tags::BallPostionPlayerTag, "BallPostionPlayer"},
      {S::Tags::BallPostionAiTag, "BallPostionAi"},
      {S::Tags::GoalPostionTag, "GoalPostion"},
      {S::Tags::RewardPostionTag, "RewardPostion"},
      {S::Scenes::Entry, "Entry"},
      {S::Scenes::Main, "Main"},
      {S::Scenes::InGame, "InGame"},
      {S::ScurityKeys::CountAdsAfterMission, "CountAdsAfterMission"},
      {S::ScurityKeys::CountAdsAfterEndless, "CountAdsAfterMission"},
      {S::ScurityKeys::Installation, "INSTALLATION"},
      {P::Promo, "/PromoCodeTable/PromoCodePlayer.aspx"},
      {P::PromoSend, "/PromoCodeTable/SetPromoPlayer.aspx"},
      {P::PromoCode, "/PromoCodeTable/APIZorbel.aspx"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(MetaDataStrings, ComposedKeysAndEventNames) {
  using A = MetaData::Strings::Analytics;
  // The composed side is a std::string, so each row owns its text for as long as the table lives.
  // Numbers are written without padding, and the last generated level is one less than the count
  // because levels start at 0.
  const std::pair<std::string, std::string_view> cases[] = {
      {MetaData::LevelEventName(A::StartLevel, 0), "V2_StartLevel_0"},  // zero-based, not shown level
      {MetaData::LevelEventName(A::Win, 4), "V2_Win_4"},
      {MetaData::LevelEventName(A::Lose, 12), "V2_Lose_12"},
      {MetaData::LevelEventName(A::SkipLevel, 1234), "V2_SkipLevel_1234"},
      {MetaData::RewardKey(10, 5), "10_5"},
      {MetaData::RewardKey(3, 50), "3_50"},
      {MetaData::LevelRecipeKey(0), "Level0"},
      {MetaData::LevelRecipeKey(MetaData::ConstVariable::GeneratedLevelCount - 1), "Level999"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// ---- Records as JSON ----------------------------------------------------------------------

TEST(MetaDataRecords, AiDataRoundTripsWithMembersInFieldOrder) {
  // These fractions are sums of powers of two, so they are exact in binary and the expected text
  // needs no rounding.
  const AiData data{1.5f, 0.25f, 0.75f, 0.125f};
  const Json json = data;
  // The ordered JSON type keeps members as they were inserted; the default type would sort them by
  // name and hide a change of order.
  EXPECT_EQ(json.dump(),
            R"({"waitTime":1.5,"MistakePercentageRate":0.25,"GoodShotPercentageRate":0.75,"ShotSensitivity":0.125})");
  EXPECT_EQ(json.get<AiData>(), data);

  // A value that is not exact in binary must still come back as the same float.
  const AiData odd{0.1f, 0.3f, 0.7f, 2.2f};
  // The float is widened to double for the text and narrowed again on reading; that path must give
  // back the identical value.
  EXPECT_EQ(Json::parse(Json(odd).dump()).get<AiData>(), odd);
}

TEST(MetaDataRecords, AiDataAcceptsWholeNumbersFromAssets) {
  // JSON text such as 2 is parsed as an integer and not as a floating-point number, so the reader
  // has to accept both kinds.
  const auto data =
      Json::parse(R"({"waitTime":2,"MistakePercentageRate":0,"GoodShotPercentageRate":1,"ShotSensitivity":3})")
          .get<AiData>();
  EXPECT_EQ(data, (AiData{2, 0, 1, 3}));
}

TEST(MetaDataRecords, LevelDataRoundTripsKeepingStageOrder) {
  // The boards are deliberately out of alphabetical order, so any sorting on the way would show.
  const LevelData level{7, {Stage{"BoardC"}, Stage{"BoardA"}, Stage{"BoardB"}}};
  const Json json = level;
  EXPECT_EQ(json.dump(), R"({"LevelId":7,"stages":[{"Board":"BoardC"},{"Board":"BoardA"},{"Board":"BoardB"}]})");
  EXPECT_EQ(Json::parse(json.dump()).get<LevelData>(), level);

  // A level without stages is valid and must not be confused with one whose stages member is
  // missing.
  const LevelData empty{0, {}};
  EXPECT_EQ(Json(empty).get<LevelData>(), empty);
}

// Malformed JSON content with the complete message that reading it must raise.
struct MalformedRecord {
  const char* text;
  const char* expectedMessage;
};

// Reads a bad text into a copy of a known record and checks both the error and that the copy did
// not change. Only std::invalid_argument is caught, so an exception of the JSON library's own
// types would escape and fail the test.
template <class Record>
void ExpectRejected(const MalformedRecord& c, const Record& before) {
  SCOPED_TRACE(c.text);
  Record target = before;
  try {
    Json::parse(c.text).get_to(target);
    // Reached only when the read raised nothing.
    ADD_FAILURE() << "accepted a malformed record";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), c.expectedMessage);
  }
  EXPECT_EQ(target, before);  // a failed read leaves the caller's record as it was
}

TEST(MetaDataRecords, MalformedAiDataNamesTheField) {
  // Values unlike those in the bad texts, so a field written before the error was found would make
  // the comparison fail. When ShotSensitivity is missing, for example, the other three fields are
  // readable.
  const AiData before{9, 0.5f, 0.5f, 9};
  // The last row, -1e39, fits a double but exceeds the float limit of about 3.4e38 in size, so the
  // range check has to come before the narrowing.
  const MalformedRecord cases[] = {
      {R"([])", "AiData: must be a JSON object"},
      {R"({"MistakePercentageRate":0,"GoodShotPercentageRate":1,"ShotSensitivity":3})",
       R"(AiData: "waitTime" is missing)"},
      {R"({"waitTime":"2","MistakePercentageRate":0,"GoodShotPercentageRate":1,"ShotSensitivity":3})",
       R"(AiData: "waitTime" must be a number)"},
      {R"({"waitTime":2,"MistakePercentageRate":0,"GoodShotPercentageRate":null,"ShotSensitivity":3})",
       R"(AiData: "GoodShotPercentageRate" must be a number)"},
      {R"({"waitTime":2,"MistakePercentageRate":0,"GoodShotPercentageRate":1})",
       R"(AiData: "ShotSensitivity" is missing)"},
      {R"({"waitTime":2,"MistakePercentageRate":0,"GoodShotPercentageRate":1,"ShotSensitivity":-1e39})",
       R"(AiData: "ShotSensitivity" is out of range)"},
  };
  for (const auto& c : cases) ExpectRejected(c, before);
}

TEST(MetaDataRecords, MalformedLevelDataNamesTheField) {
  const LevelData before{3, {Stage{"Kept"}}};
  // The large ids sit just outside the 32-bit limits or would look harmless if cut to 32 bits:
  // 4294967296 would become 0 and -2147483649 would become 2147483647. Errors inside the array
  // give the zero-based position, so the third stage is reported as stages[2].
  const MalformedRecord cases[] = {
      {R"("level")", "LevelData: must be a JSON object"},
      {R"({"stages":[]})", R"(LevelData: "LevelId" is missing)"},
      {R"({"LevelId":1.5,"stages":[]})", R"(LevelData: "LevelId" must be an integer)"},
      {R"({"LevelId":"1","stages":[]})", R"(LevelData: "LevelId" must be an integer)"},
      {R"({"LevelId":2147483648,"stages":[]})", R"(LevelData: "LevelId" is out of the 32-bit integer range)"},
      {R"({"LevelId":4294967296,"stages":[]})", R"(LevelData: "LevelId" is out of the 32-bit integer range)"},
      {R"({"LevelId":-2147483649,"stages":[]})", R"(LevelData: "LevelId" is out of the 32-bit integer range)"},
      {R"({"LevelId":1})", R"(LevelData: "stages" is missing)"},
      {R"({"LevelId":1,"stages":{"Board":"A"}})", R"(LevelData: "stages" must be an array)"},
      {R"({"LevelId":1,"stages":[{"Board":"A"},"B"]})", R"(LevelData: "stages[1]" must be an object)"},
      {R"({"LevelId":1,"stages":[{"Board":"A"},{"Board":"B"},{}]})", R"(LevelData: "stages[2].Board" is missing)"},
      {R"({"LevelId":1,"stages":[{"Board":5}]})", R"(LevelData: "stages[0].Board" must be a string)"},
  };
  for (const auto& c : cases) ExpectRejected(c, before);
  // Read on its own, a stage reports under its own name; inside a level the same fault carries the
  // level's name and the path to the stage.
  ExpectRejected(MalformedRecord{"{}", R"(stage: "Board" is missing)"}, Stage{"Kept"});
  ExpectRejected(MalformedRecord{"[]", "stage: must be a JSON object"}, Stage{"Kept"});
}

TEST(MetaDataRecords, NegativeAndExtremeLevelIdsAreKept) {
  // Both limits are themselves valid, so the range check must include its ends, and a negative id
  // is not an error.
  for (int32_t id : {-1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(id);
    const LevelData level{id, {}};
    EXPECT_EQ(Json::parse(Json(level).dump()).get<LevelData>(), level);
  }
}

}  // namespace
