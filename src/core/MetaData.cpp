/*
 * Turns enumerators into their names and back, builds a few numbered keys, and converts level and
 * AI records to and from JSON. Each enum has a constant table; kNames picks the table by type, and
 * ToName and FromName scan it. Reading a record goes through small checked readers that throw
 * std::invalid_argument naming the record and field, and the caller's object is assigned only
 * after the whole record has been read. The tables are fixed at compile time, so lookups share no
 * changing state.
 */
#include "core/MetaData.h"

#include <array>
#include <cmath>
#include <span>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "system/TextEscape.h"

namespace {

using Json = nlohmann::ordered_json;
using AiData = MetaData::SpecialClasses::AiData;
using LevelData = MetaData::SpecialClasses::LevelData;
using Stage = MetaData::SpecialClasses::stage;

// The name is only a view, so its text must outlive the table: the tables below use string
// literals or kItemNameText, both of which last for the whole run.
template <class E>
struct NamedValue {
  E value{};
  std::string_view name;
};

// ---- Enumerator name tables ---------------------------------------------------------------

constexpr NamedValue<MetaData::InitEnum> kInitEnum[] = {
    {MetaData::InitEnum::None, "None"},
    {MetaData::InitEnum::ConnectionByServer, "ConnectionByServer"},
    {MetaData::InitEnum::Prepare, "Prepare"},
    {MetaData::InitEnum::DataFileSaves, "DataFileSaves"},
    {MetaData::InitEnum::WorldLoaded, "WorldLoaded"},
    {MetaData::InitEnum::DataPlayerFromDivice, "DataPlayerFromDivice"},
    {MetaData::InitEnum::Ready, "Ready"},
    {MetaData::InitEnum::NeverComplete, "NeverComplete"},
};

constexpr NamedValue<MetaData::ScurityType> kScurityType[] = {
    {MetaData::ScurityType::None, "None"},
    {MetaData::ScurityType::DES, "DES"},
    {MetaData::ScurityType::DES3, "DES3"},
};

constexpr NamedValue<MetaData::VirtualCurrency> kVirtualCurrency[] = {
    {MetaData::VirtualCurrency::None, "None"},           {MetaData::VirtualCurrency::AD, "AD"},
    {MetaData::VirtualCurrency::Blueprint, "Blueprint"}, {MetaData::VirtualCurrency::PlayTimes, "PlayTimes"},
    {MetaData::VirtualCurrency::Score, "Score"},         {MetaData::VirtualCurrency::Gold, "Gold"},
    {MetaData::VirtualCurrency::Balloon, "Balloon"},
};

constexpr NamedValue<MetaData::Category> kCategory[] = {
    {MetaData::Category::None, "None"},
    {MetaData::Category::VirtualCurrency, "VirtualCurrency"},
    {MetaData::Category::VirtualItem, "VirtualItem"},
};

constexpr NamedValue<MetaData::VirtualItem> kVirtualItem[] = {
    {MetaData::VirtualItem::Skin, "Skin"},
    {MetaData::VirtualItem::Ball, "Ball"},
    {MetaData::VirtualItem::NonConsumable, "NonConsumable"},
    {MetaData::VirtualItem::Consumable, "Consumable"},
};

// Shares the texts "Skin" and "Ball" with the VirtualItem table. That is no clash, because a
// lookup searches only the table of the enum type it was asked for.
constexpr NamedValue<MetaData::Enumrations::IteamsType> kIteamsType[] = {
    {MetaData::Enumrations::IteamsType::Skin, "Skin"},
    {MetaData::Enumrations::IteamsType::Ball, "Ball"},
};

constexpr NamedValue<MetaData::Enumrations::ObstacleType> kObstacleType[] = {
    {MetaData::Enumrations::ObstacleType::Static, "Static"},
    {MetaData::Enumrations::ObstacleType::MoveLine, "MoveLine"},
    {MetaData::Enumrations::ObstacleType::MoveCircule, "MoveCircule"},
};

constexpr NamedValue<MetaData::Enumrations::SoundsEnum> kSoundsEnum[] = {
    {MetaData::Enumrations::SoundsEnum::ShotBall, "ShotBall"},
    {MetaData::Enumrations::SoundsEnum::Lose, "Lose"},
    {MetaData::Enumrations::SoundsEnum::Win, "Win"},
    {MetaData::Enumrations::SoundsEnum::HitObject, "HitObject"},
    {MetaData::Enumrations::SoundsEnum::Goal, "Goal"},
    {MetaData::Enumrations::SoundsEnum::Button, "Button"},
};

// TypeItem names follow a rule ("skin" k = k + 1, "ball" k = k + 37), so the table is built from
// it at compile time instead of being typed out.
constexpr int32_t kFirstSkinValue = 2;
constexpr int32_t kSkinCount = 36;
constexpr int32_t kFirstBallValue = 38;
constexpr int32_t kBallCount = 42;
// One past the highest value: 38 + 42 = 80, so a table indexed by value has rows 0 to 79.
constexpr int32_t kTypeItemValueCount = kFirstBallValue + kBallCount;
// These tie the constants to the enum and stop the build if either end of a range moves. Only the
// ends are checked, so the enumerators between them must stay consecutive and in number order.
static_assert(static_cast<int32_t>(MetaData::TypeItem::skin1) == kFirstSkinValue);
static_assert(static_cast<int32_t>(MetaData::TypeItem::skin36) == kFirstSkinValue + kSkinCount - 1);
static_assert(static_cast<int32_t>(MetaData::TypeItem::ball1) == kFirstBallValue);
static_assert(static_cast<int32_t>(MetaData::TypeItem::ball42) == kTypeItemValueCount - 1);

// One NUL-terminated text per value; "ball42" is the longest name.
using ItemNameText = std::array<std::array<char, 8>, kTypeItemValueCount>;

// Rows are indexed by enumerator value. `text` starts zeroed, which supplies the NUL after each
// name and leaves rows 0 and 1 blank. For example, "skin" with k = 7 goes to row 2 + 7 - 1 = 8,
// and "ball" with k = 42 to row 38 + 42 - 1 = 79.
constexpr ItemNameText MakeItemNameText() {
  ItemNameText text{};
  auto write = [&text](int32_t value, std::string_view prefix, int32_t k) {
    auto& out = text[value];
    std::size_t at = 0;
    for (char c : prefix) out[at++] = c;
    // The tens digit is written only from 10 on, giving "skin7" rather than "skin07". Two digits
    // are the limit, so a count of 100 or more would need another step here and wider rows.
    if (k >= 10) out[at++] = static_cast<char>('0' + k / 10);
    out[at++] = static_cast<char>('0' + k % 10);
  };
  for (int32_t k = 1; k <= kSkinCount; ++k) write(kFirstSkinValue + k - 1, "skin", k);
  for (int32_t k = 1; k <= kBallCount; ++k) write(kFirstBallValue + k - 1, "ball", k);
  return text;
}
// Must be a named constant with static storage, since the views in kTypeItem point into it.
constexpr ItemNameText kItemNameText = MakeItemNameText();

// Value 1 names no item, so it has no entry.
constexpr auto kTypeItem = [] {
  // 1 + 36 + 42 = 79 entries: "none" first, then values 2 to 79 in order. From the second entry
  // on, an entry's index is therefore its value minus one.
  std::array<NamedValue<MetaData::TypeItem>, 1 + kSkinCount + kBallCount> table{};
  table[0] = {MetaData::TypeItem::none, "none"};
  std::size_t at = 1;
  for (int32_t value = kFirstSkinValue; value < kTypeItemValueCount; ++value)
    table[at++] = {static_cast<MetaData::TypeItem>(value), std::string_view(kItemNameText[value].data())};
  return table;
}();
// A last entry with the right name shows that the loop filled the array exactly to its end.
static_assert(kTypeItem.back().name == "ball42");

// The unspecialised form is an empty span, so an enum without a specialisation below compiles but
// has no names: both lookups would return nothing for it.
template <class E>
constexpr std::span<const NamedValue<E>> kNames;
template <>
constexpr std::span<const NamedValue<MetaData::InitEnum>> kNames<MetaData::InitEnum> = kInitEnum;
template <>
constexpr std::span<const NamedValue<MetaData::ScurityType>> kNames<MetaData::ScurityType> = kScurityType;
template <>
constexpr std::span<const NamedValue<MetaData::VirtualCurrency>> kNames<MetaData::VirtualCurrency> = kVirtualCurrency;
template <>
constexpr std::span<const NamedValue<MetaData::Category>> kNames<MetaData::Category> = kCategory;
template <>
constexpr std::span<const NamedValue<MetaData::VirtualItem>> kNames<MetaData::VirtualItem> = kVirtualItem;
template <>
constexpr std::span<const NamedValue<MetaData::TypeItem>> kNames<MetaData::TypeItem> = kTypeItem;
template <>
constexpr std::span<const NamedValue<MetaData::Enumrations::IteamsType>> kNames<MetaData::Enumrations::IteamsType> =
    kIteamsType;
template <>
constexpr std::span<const NamedValue<MetaData::Enumrations::ObstacleType>> kNames<MetaData::Enumrations::ObstacleType> =
    kObstacleType;
template <>
constexpr std::span<const NamedValue<MetaData::Enumrations::SoundsEnum>> kNames<MetaData::Enumrations::SoundsEnum> =
    kSoundsEnum;

// ---- Record reading -----------------------------------------------------------------------

// Asset records are hand-edited, so every complaint names the record and the field path.
[[noreturn]] void Fail(std::string_view record, std::string_view field, std::string_view problem) {
  throw std::invalid_argument(fmt::format("{}: \"{}\" {}", record, engine::EscapeUnprintable(field), problem));
}

// `parent` is where the value sits inside its record ("" for the record itself, "stages[2]").
void RequireObject(const Json& json, std::string_view record, std::string_view parent) {
  // The record itself has no field path to quote, so an empty `parent` gets a message of its own.
  if (json.is_object()) return;
  if (parent.empty()) throw std::invalid_argument(fmt::format("{}: must be a JSON object", record));
  Fail(record, parent, "must be an object");
}

// Joins the path used in complaints: parent "stages[2]" and key "Board" give "stages[2].Board",
// while an empty parent gives just "Board".
std::string FieldPath(std::string_view parent, std::string_view key) {
  return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}

// Returns a reference into `object`, valid only as long as that object is. A member that is
// present but null passes here and is turned down by the type check of the calling reader.
const Json& Member(const Json& object, std::string_view record, std::string_view parent, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) Fail(record, FieldPath(parent, key), "is missing");
  return *it;
}

float ReadFloat(const Json& object, std::string_view record, std::string_view key) {
  const Json& value = Member(object, record, "", key);
  // Whole numbers count as numbers too, so 2 is accepted and read as 2.0.
  if (!value.is_number()) Fail(record, key, "must be a number");
  // Beyond a float's range the value would become infinite.
  const float number = static_cast<float>(value.get<double>());
  if (!std::isfinite(number)) Fail(record, key, "is out of range");
  return number;
}

int32_t ReadInt32(const Json& object, std::string_view record, std::string_view key) {
  const Json& value = Member(object, record, "", key);
  // A number held as floating point, such as 3.0, is refused even when its value is whole.
  if (!value.is_number_integer()) Fail(record, key, "must be an integer");
  // Unsigned values are compared as uint64_t first, because a huge one read as int64_t would wrap:
  // 18446744073709551615 would become -1 and seem to fit. With this order it is refused, as is
  // 2147483648, one above the limit.
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                               : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
  if (!fits) Fail(record, key, "is out of the 32-bit integer range");
  return value.get<int32_t>();
}

// Serves both a stage on its own and a stage inside a level; `record` and `parent` let the
// complaint name the outer record and the position in it.
Stage ReadStage(const Json& json, std::string_view record, std::string_view parent) {
  RequireObject(json, record, parent);
  const Json& board = Member(json, record, parent, "Board");
  if (!board.is_string()) Fail(record, FieldPath(parent, "Board"), "must be a string");
  return Stage{board.get<std::string>()};
}

}  // namespace

// ---- Enumerations -------------------------------------------------------------------------

template <class E>
std::optional<std::string_view> MetaData::ToName(E value) {
  // The first match wins, and a value without an entry, such as TypeItem 1, gives nothing. The
  // returned view points at constant text, so callers may keep it.
  for (const auto& entry : kNames<E>)
    if (entry.value == value) return entry.name;
  return std::nullopt;
}

// The match is exact, including case: "skin7" is found, "Skin7" is not. Callers must handle the
// empty result.
template <class E>
std::optional<E> MetaData::FromName(std::string_view name) {
  for (const auto& entry : kNames<E>)
    if (entry.name == name) return entry.value;
  return std::nullopt;
}

// The template bodies are visible only in this source file, so each enum used elsewhere has to be
// instantiated here. A new enum needs a name table, a kNames specialisation and a line in this
// list; without the last, callers in other files fail to link.
#define BENDSHOT_NAMED_ENUM(E)                                           \
  template std::optional<std::string_view> MetaData::ToName<E>(E value); \
  template std::optional<E> MetaData::FromName<E>(std::string_view name);
BENDSHOT_NAMED_ENUM(MetaData::InitEnum)
BENDSHOT_NAMED_ENUM(MetaData::ScurityType)
BENDSHOT_NAMED_ENUM(MetaData::VirtualCurrency)
BENDSHOT_NAMED_ENUM(MetaData::Category)
BENDSHOT_NAMED_ENUM(MetaData::VirtualItem)
BENDSHOT_NAMED_ENUM(MetaData::TypeItem)
BENDSHOT_NAMED_ENUM(MetaData::Enumrations::IteamsType)
BENDSHOT_NAMED_ENUM(MetaData::Enumrations::ObstacleType)
BENDSHOT_NAMED_ENUM(MetaData::Enumrations::SoundsEnum)
#undef BENDSHOT_NAMED_ENUM

// ---- Keys and event names -----------------------------------------------------------------

std::string MetaData::LevelEventName(std::string_view eventPrefix, int32_t level) {
  return fmt::format("{}{}", eventPrefix, level);
}

// The underscore keeps pairs apart: (1, 23) gives "1_23" and (12, 3) gives "12_3", which would
// both be "123" without it.
std::string MetaData::RewardKey(int32_t id, int32_t value) { return fmt::format("{}_{}", id, value); }

std::string MetaData::LevelRecipeKey(int32_t n) { return fmt::format("{}{}", Strings::Keys::LevelRecipe, n); }

// ---- Records as JSON (members in field order) ---------------------------------------------

void to_json(Json& json, const AiData& data) {
  // Replaces whatever `json` held. The ordered JSON type keeps insertion order, so reordering the
  // assignments reorders the written text.
  json = Json::object();
  json["waitTime"] = data.waitTime;
  json["MistakePercentageRate"] = data.MistakePercentageRate;
  json["GoodShotPercentageRate"] = data.GoodShotPercentageRate;
  json["ShotSensitivity"] = data.ShotSensitivity;
}

// All four members are required, and members with other names are ignored. The numbers are checked
// for type and float range only, not for sensible limits.
void from_json(const Json& json, AiData& data) {
  constexpr std::string_view record = "AiData";
  RequireObject(json, record, "");
  AiData read;
  read.waitTime = ReadFloat(json, record, "waitTime");
  read.MistakePercentageRate = ReadFloat(json, record, "MistakePercentageRate");
  read.GoodShotPercentageRate = ReadFloat(json, record, "GoodShotPercentageRate");
  read.ShotSensitivity = ReadFloat(json, record, "ShotSensitivity");
  data = read;  // only a complete record replaces the caller's
}

void to_json(Json& json, const Stage& data) {
  json = Json::object();
  json["Board"] = data.Board;
}

// ReadStage returns a finished value or throws, so `data` is untouched when reading fails.
void from_json(const Json& json, Stage& data) { data = ReadStage(json, "stage", ""); }

void to_json(Json& json, const LevelData& data) {
  json = Json::object();
  json["LevelId"] = data.LevelId;
  // Starting from an explicit array makes a level without stages write [] instead of null, which
  // the reader below would refuse as not being an array.
  Json stages = Json::array();
  for (const Stage& s : data.stages) stages.push_back(s);
  json["stages"] = std::move(stages);
}

void from_json(const Json& json, LevelData& data) {
  constexpr std::string_view record = "LevelData";
  RequireObject(json, record, "");
  LevelData read;
  read.LevelId = ReadInt32(json, record, "LevelId");
  const Json& stages = Member(json, record, "", "stages");
  // An empty array is accepted and yields a level with no stages.
  if (!stages.is_array()) Fail(record, "stages", "must be an array");
  read.stages.reserve(stages.size());
  // Calls ReadStage directly rather than converting through the stage's own from_json, so a bad
  // third entry is reported under LevelData as "stages[2].Board" and not merely as "Board" of some
  // stage.
  for (std::size_t i = 0; i < stages.size(); ++i)
    read.stages.push_back(ReadStage(stages[i], record, fmt::format("stages[{}]", i)));
  // Reached only when every stage was read; an earlier throw leaves the caller's level as it was.
  data = std::move(read);
}
