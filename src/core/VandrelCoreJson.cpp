// The catalog records' JSON codecs and their text forms, shared by the packaged catalog and
// the stored profile.
#include "core/VandrelCore.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "system/Resources.h"
#include "system/TextEscape.h"

using Json = nlohmann::ordered_json;

namespace {

// ---- Reading ------------------------------------------------------------------------------
//
// Stored profiles and the packaged catalog are read with the same rules: a missing member keeps
// the field's default, an unknown member is skipped, and a member of the wrong type stops the
// read with the record and the member's path, so a damaged value is never taken for a real one.

struct Context {
  // A view, not a copy: the text must outlive the read, which string literals do. Inner passes it
  // on unchanged, so a message names the outermost record however deep the bad member sits.
  std::string_view record;  // the record being read, "VirtualItem"
  std::string path;         // where the current object sits inside it, "" or "list[2]"

  // Joins with a dot except at the root: "VC" stays "VC" there, and under "Blueprint[0]" it
  // becomes "Blueprint[0].VC".
  std::string Member(std::string_view key) const {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
  }
  // The index is zero-based, so the third entry of a root member "list" is "list[2]".
  std::string Element(std::string_view key, std::size_t index) const {
    return fmt::format("{}[{}]", Member(key), index);
  }
  // Never returns, so callers may use the checked value on the next line without an else. An empty
  // `where` means the root value itself is wrong, and the message then has no quoted path:
  // "VirtualItem: must be a JSON object".
  [[noreturn]] void Fail(std::string_view where, std::string_view problem) const {
    if (where.empty()) throw std::invalid_argument(fmt::format("{}: {}", record, problem));
    throw std::invalid_argument(fmt::format("{}: \"{}\" {}", record, engine::EscapeUnprintable(where), problem));
  }
  // Has to run before any member is looked up: find on a JSON value that is not an object reports
  // nothing found, so an array or a string would otherwise read as a record full of defaults.
  void RequireObject(const Json& json) const {
    if (!json.is_object()) Fail(path, "must be a JSON object");
  }
  Context Inner(std::string innerPath) const { return Context{record, std::move(innerPath)}; }
};

// The pointer refers into `object` and is good only while that lives unchanged. A member holding
// JSON null is found, not missing, so it goes on to the type check and fails there.
const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Accepts whole JSON numbers only; 3.0 is a floating-point value to the parser and is refused like
// a string.
int32_t ToInt32(const Json& value, const Context& at, const std::string& where) {
  if (!value.is_number_integer()) at.Fail(where, "must be an integer");
  // The parser keeps non-negative integers as unsigned 64-bit values, so they are compared as
  // such. Read as signed, 18446744073709551615 would turn into -1 and pass. 2147483647 and
  // -2147483648 are the last values accepted; 2147483648 fails.
  const bool fits = value.is_number_unsigned()
                        ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                        : value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                              value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
  if (!fits) at.Fail(where, "is out of the 32-bit integer range");
  return value.get<int32_t>();
}

void ReadInt(const Json& object, const Context& at, std::string_view key, int32_t& field) {
  if (const Json* value = Find(object, key)) field = ToInt32(*value, at, at.Member(key));
}

// Enumerations are stored as their numbers; a number that names no enumerator is kept as it is
// (the retired currency 3 is itself a default), and the readers of each field decide about it.
template <class E>
void ReadEnum(const Json& object, const Context& at, std::string_view key, E& field) {
  // The cast is well defined for any number that fits, because these enumerations have int32_t as
  // their fixed underlying type.
  if (const Json* value = Find(object, key)) field = static_cast<E>(ToInt32(*value, at, at.Member(key)));
}

void ReadString(const Json& object, const Context& at, std::string_view key, std::string& field) {
  const Json* value = Find(object, key);
  if (!value) return;
  // The check comes before the assignment, so a number or null here stops the read and leaves the
  // field as it was.
  if (!value->is_string()) at.Fail(at.Member(key), "must be a string");
  field = value->get<std::string>();
}

void ReadFloat(const Json& object, const Context& at, std::string_view key, float& field) {
  const Json* value = Find(object, key);
  if (!value) return;
  // Integers count as numbers too: a price written as 5 reads as 5.0.
  if (!value->is_number()) at.Fail(at.Member(key), "must be a number");
  // Beyond a float's range the value would become infinite.
  const float number = static_cast<float>(value->get<double>());
  // 3e38 still fits a float, while 1e39 does not and is refused.
  if (!std::isfinite(number)) at.Fail(at.Member(key), "is out of range");
  field = number;
}

// Reads a member that is an array, handing each element to `readOne` along with a context that
// carries the element's path. The order of the array is kept. A missing member leaves the field
// alone, but an empty array replaces it with an empty list.
template <class T, class ReadOne>
void ReadList(const Json& object, const Context& at, std::string_view key, std::vector<T>& field, ReadOne readOne) {
  const Json* value = Find(object, key);
  if (!value) return;
  if (!value->is_array()) at.Fail(at.Member(key), "must be an array");
  // Elements gather in a local list, so a bad one in the middle throws before the field is
  // touched.
  std::vector<T> read;
  read.reserve(value->size());
  // Paths grow with the nesting: for a wrong currency in the first piece of the third owned item,
  // the message gives "list[2].Blueprint[0].VC".
  for (std::size_t i = 0; i < value->size(); ++i) read.push_back(readOne((*value)[i], at.Inner(at.Element(key, i))));
  field = std::move(read);
}

// Like the other record readers, it fills a fresh default record and returns it whole, so missing
// members get the defaults of the declaration and a throw hands back nothing half-read. A piece
// without "VC" comes out as AD.
VandrelCore::Blueprint ReadBlueprint(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::Blueprint data;
  ReadInt(json, at, "Id", data.Id);
  ReadString(json, at, "BlueprintId", data.BlueprintId);
  ReadEnum(json, at, "VC", data.VC);
  ReadInt(json, at, "Value", data.Value);
  ReadInt(json, at, "Amount", data.Amount);
  return data;
}

VandrelCore::Upgrade ReadUpgrade(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::Upgrade data;
  ReadString(json, at, "Name", data.Name);
  ReadInt(json, at, "Value", data.Value);
  ReadFloat(json, at, "Price", data.Price);
  return data;
}

// Reads an item for the catalog's "VI", for the owned "list" and for a single record alike, so a
// change here affects the packaged and the stored text together. An entry without "VC" keeps 3,
// unlike a piece.
VandrelCore::VirtualItem ReadItem(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::VirtualItem data;
  ReadString(json, at, "DisplayName", data.DisplayName);
  ReadString(json, at, "ItemID", data.ItemID);
  ReadEnum(json, at, "VC", data.VC);
  ReadInt(json, at, "Currency", data.Currency);
  ReadInt(json, at, "CountArray", data.CountArray);
  // The nested readers are called directly, not through from_json, which would start a new root
  // path and lose the item's position in the message.
  ReadList(json, at, "Blueprint", data.Blueprint, ReadBlueprint);
  ReadList(json, at, "Upgrade", data.Upgrade, ReadUpgrade);
  ReadEnum(json, at, "Category", data.Category);
  ReadEnum(json, at, "Item", data.Item);
  ReadEnum(json, at, "Type", data.Type);
  ReadString(json, at, "StartDurationId", data.StartDurationId);
  ReadString(json, at, "AssociatedId", data.AssociatedId);
  ReadInt(json, at, "Amount", data.Amount);
  ReadInt(json, at, "Free", data.Free);
  ReadInt(json, at, "XPLevelRequired", data.XPLevelRequired);
  return data;
}

// A code sent without "Pass" is accepted and gets an empty string there.
VandrelCore::PW ReadPW(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PW data;
  ReadInt(json, at, "Id", data.Id);
  ReadString(json, at, "Pass", data.Pass);
  ReadString(json, at, "Hash", data.Hash);
  return data;
}

VandrelCore::PWPromo ReadPWPromo(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PWPromo data;
  ReadList(json, at, "pwPromoList", data.pwPromoList, ReadPW);
  return data;
}

// Keys are matched by exact case: this record uses "vc" where an item uses "VC", and the wrong
// case would be skipped as an unknown member.
VandrelCore::Promo ReadPromo(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::Promo data;
  ReadEnum(json, at, "category", data.category);
  ReadEnum(json, at, "vc", data.vc);
  ReadEnum(json, at, "vi", data.vi);
  ReadInt(json, at, "value", data.value);
  return data;
}

// The date stays plain text; it is neither parsed nor checked here.
VandrelCore::PromoCode ReadPromoCode(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PromoCode data;
  ReadString(json, at, "promoCodeKey", data.promoCodeKey);
  ReadString(json, at, "dateTime", data.dateTime);
  ReadList(json, at, "listPromo", data.listPromo, ReadPromo);
  return data;
}

// A member that holds one record: read with the path of the member.
template <class T, class ReadOne>
void ReadRecord(const Json& object, const Context& at, std::string_view key, T& field, ReadOne readOne) {
  // `readOne` returns a finished record before the assignment happens, so a failure leaves the
  // field unchanged.
  if (const Json* value = Find(object, key)) field = readOne(*value, at.Inner(at.Member(key)));
}

// Either half may be missing and is then an empty code table or an empty campaign. Errors inside a
// half show its key first, as in "promoCode.listPromo[0].vc".
VandrelCore::PromoCodeScript ReadPromoCodeScript(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PromoCodeScript data;
  ReadRecord(json, at, "promoPass", data.promoPass, ReadPWPromo);
  ReadRecord(json, at, "promoCode", data.promoCode, ReadPromoCode);
  return data;
}

// The code id must be a JSON string: "12" is read, a bare 12 is refused.
VandrelCore::PromoPlayer ReadPromoPlayer(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PromoPlayer data;
  ReadString(json, at, "Player", data.Player);
  ReadString(json, at, "PromoCode", data.PromoCode);
  return data;
}

VandrelCore::PromoUser ReadPromoUser(const Json& json, const Context& at) {
  at.RequireObject(json);
  VandrelCore::PromoUser data;
  ReadList(json, at, "PlayerList", data.PlayerList, ReadPromoPlayer);
  return data;
}

// The array element is the number itself and has no key of its own, so the context's path, such as
// "listOfItem[0]", already names it.
MetaData::TypeItem ReadTypeItem(const Json& json, const Context& at) {
  return static_cast<MetaData::TypeItem>(ToInt32(json, at, at.path));
}

// ---- Writing ------------------------------------------------------------------------------

template <class E>
int32_t Number(E value) {
  // Values without an enumerator survive the round trip: the retired currency 3 is written as 3
  // and ReadEnum brings it back.
  return static_cast<int32_t>(value);
}

// Written through its shortest decimal text so that 0.1f is stored as 0.1, not as the digits
// of the nearest double.
double PriceNumber(float price) {
  // Written as it is, an infinite price or a NaN would come out as null, which ReadFloat refuses
  // on the next load, taking the whole record with it.
  if (!std::isfinite(price)) return 0;  // JSON has no form for these
  // Widened directly, 0.1f would be written as 0.10000000149011612.
  return std::stod(fmt::format("{}", price));
}

template <class T>
Json Array(const std::vector<T>& items) {
  // Starting from an explicit array matters for an empty list: a default Json value is null, which
  // ReadList would reject, whereas this gives [].
  Json array = Json::array();
  for (const auto& item : items) array.push_back(item);
  return array;
}

}  // namespace

// The ordered JSON type writes members in the order they are assigned, so the order of these lines
// is the order in the stored text. Assigning an object first discards whatever `json` held.
void to_json(Json& json, const VandrelCore::Blueprint& data) {
  json = Json::object();
  json["Id"] = data.Id;
  json["BlueprintId"] = data.BlueprintId;
  json["VC"] = Number(data.VC);
  json["Value"] = data.Value;
  json["Amount"] = data.Amount;
}

// Starts a new root with an empty path. It serves a piece read on its own; pieces inside an item
// or a list go straight to ReadBlueprint with the outer path.
void from_json(const Json& json, VandrelCore::Blueprint& data) { data = ReadBlueprint(json, Context{"Blueprint", ""}); }

void to_json(Json& json, const VandrelCore::Upgrade& data) {
  json = Json::object();
  json["Name"] = data.Name;
  json["Value"] = data.Value;
  json["Price"] = PriceNumber(data.Price);
}

void from_json(const Json& json, VandrelCore::Upgrade& data) { data = ReadUpgrade(json, Context{"Upgrade", ""}); }

// Keep these assignments in the order of the record's fields, and add a new field here and in
// ReadItem together: without the reader's line it would be written but come back as its default.
void to_json(Json& json, const VandrelCore::VirtualItem& data) {
  json = Json::object();
  json["DisplayName"] = data.DisplayName;
  json["ItemID"] = data.ItemID;
  json["VC"] = Number(data.VC);
  json["Currency"] = data.Currency;
  json["CountArray"] = data.CountArray;
  json["Blueprint"] = Array(data.Blueprint);
  json["Upgrade"] = Array(data.Upgrade);
  json["Category"] = Number(data.Category);
  json["Item"] = Number(data.Item);
  json["Type"] = Number(data.Type);
  json["StartDurationId"] = data.StartDurationId;
  json["AssociatedId"] = data.AssociatedId;
  json["Amount"] = data.Amount;
  json["Free"] = data.Free;
  json["XPLevelRequired"] = data.XPLevelRequired;
}

void from_json(const Json& json, VandrelCore::VirtualItem& data) { data = ReadItem(json, Context{"VirtualItem", ""}); }

// Writes bare numbers, not item objects: skin1 and ball1 give {"listOfItem":[2,38]}.
void to_json(Json& json, const VandrelCore::PlayerItem& data) {
  Json list = Json::array();
  for (MetaData::TypeItem type : data.listOfItem) list.push_back(Number(type));
  json = Json::object();
  json["listOfItem"] = std::move(list);
}

void from_json(const Json& json, VandrelCore::PlayerItem& data) {
  const Context at{"PlayerItem", ""};
  at.RequireObject(json);
  // Reading into a fresh record means `data` keeps its old contents if anything throws, and that a
  // missing member yields an empty list, not the entries `data` had before.
  VandrelCore::PlayerItem read;
  ReadList(json, at, "listOfItem", read.listOfItem, ReadTypeItem);
  data = std::move(read);
}

// The list is wrapped in an object, so a player who owns nothing is stored as {"list":[]}.
void to_json(Json& json, const VandrelCore::ItemPlayerList& data) {
  json = Json::object();
  json["list"] = Array(data.list);
}

void from_json(const Json& json, VandrelCore::ItemPlayerList& data) {
  const Context at{"ItemPlayerList", ""};
  at.RequireObject(json);
  VandrelCore::ItemPlayerList read;
  ReadList(json, at, "list", read.list, ReadItem);
  data = std::move(read);
}

void to_json(Json& json, const VandrelCore::ItemBlueprintList& data) {
  json = Json::object();
  json["list"] = Array(data.list);
}

// Shares the key "list" with ItemPlayerList, and unknown members are skipped, so the two texts
// must not be swapped: an item would read here as a piece with an empty BlueprintId and raise no
// error.
void from_json(const Json& json, VandrelCore::ItemBlueprintList& data) {
  const Context at{"ItemBlueprintList", ""};
  at.RequireObject(json);
  VandrelCore::ItemBlueprintList read;
  ReadList(json, at, "list", read.list, ReadBlueprint);
  data = std::move(read);
}

void to_json(Json& json, const VandrelCore::VandrelIAPManagerRun& data) {
  json = Json::object();
  // The array keeps the vector's order, which decides the match when two entries share an id or a
  // type.
  json["VI"] = Array(data.VI);
}

void from_json(const Json& json, VandrelCore::VandrelIAPManagerRun& data) {
  const Context at{"VandrelIAPManagerRun", ""};
  at.RequireObject(json);
  VandrelCore::VandrelIAPManagerRun read;
  ReadList(json, at, "VI", read.VI, ReadItem);
  data = std::move(read);
}

// All three members are written even when empty, so a code without its plain text still has
// "Pass":"".
void to_json(Json& json, const VandrelCore::PW& data) {
  json = Json::object();
  json["Id"] = data.Id;
  json["Pass"] = data.Pass;
  json["Hash"] = data.Hash;
}
void from_json(const Json& json, VandrelCore::PW& data) { data = ReadPW(json, Context{"PW", ""}); }

void to_json(Json& json, const VandrelCore::PWPromo& data) {
  json = Json::object();
  json["pwPromoList"] = Array(data.pwPromoList);
}
void from_json(const Json& json, VandrelCore::PWPromo& data) { data = ReadPWPromo(json, Context{"PWPromo", ""}); }

// A reward of 50 gold is {"category":1,"vc":6,"vi":0,"value":50}.
void to_json(Json& json, const VandrelCore::Promo& data) {
  json = Json::object();
  json["category"] = Number(data.category);
  json["vc"] = Number(data.vc);
  json["vi"] = Number(data.vi);
  json["value"] = data.value;
}
void from_json(const Json& json, VandrelCore::Promo& data) { data = ReadPromo(json, Context{"Promo", ""}); }

void to_json(Json& json, const VandrelCore::PromoCode& data) {
  json = Json::object();
  json["promoCodeKey"] = data.promoCodeKey;
  json["dateTime"] = data.dateTime;
  json["listPromo"] = Array(data.listPromo);
}
void from_json(const Json& json, VandrelCore::PromoCode& data) { data = ReadPromoCode(json, Context{"PromoCode", ""}); }

void to_json(Json& json, const VandrelCore::PromoCodeScript& data) {
  json = Json::object();
  // Both halves are nested as objects through their own to_json, not as quoted JSON text.
  json["promoPass"] = data.promoPass;
  json["promoCode"] = data.promoCode;
}
void from_json(const Json& json, VandrelCore::PromoCodeScript& data) {
  data = ReadPromoCodeScript(json, Context{"PromoCodeScript", ""});
}

void to_json(Json& json, const VandrelCore::PromoPlayer& data) {
  json = Json::object();
  json["Player"] = data.Player;
  json["PromoCode"] = data.PromoCode;
}
void from_json(const Json& json, VandrelCore::PromoPlayer& data) {
  data = ReadPromoPlayer(json, Context{"PromoPlayer", ""});
}

// An empty list is written as {"PlayerList":[]}, which reads back the same as a text without the
// member.
void to_json(Json& json, const VandrelCore::PromoUser& data) {
  json = Json::object();
  json["PlayerList"] = Array(data.PlayerList);
}
void from_json(const Json& json, VandrelCore::PromoUser& data) { data = ReadPromoUser(json, Context{"PromoUser", ""}); }

// ---- Text forms ---------------------------------------------------------------------------

namespace {
// Supplies the name for syntax errors, where no Context exists yet. A type without a
// specialization still compiles and is reported as "record", and the names have to be kept equal
// by hand to those passed to Context.
template <class Record>
constexpr std::string_view kRecordName = "record";
template <>
constexpr std::string_view kRecordName<VandrelCore::Blueprint> = "Blueprint";
template <>
constexpr std::string_view kRecordName<VandrelCore::Upgrade> = "Upgrade";
template <>
constexpr std::string_view kRecordName<VandrelCore::VirtualItem> = "VirtualItem";
template <>
constexpr std::string_view kRecordName<VandrelCore::PlayerItem> = "PlayerItem";
template <>
constexpr std::string_view kRecordName<VandrelCore::ItemPlayerList> = "ItemPlayerList";
template <>
constexpr std::string_view kRecordName<VandrelCore::ItemBlueprintList> = "ItemBlueprintList";
template <>
constexpr std::string_view kRecordName<VandrelCore::VandrelIAPManagerRun> = "VandrelIAPManagerRun";
template <>
constexpr std::string_view kRecordName<VandrelCore::PW> = "PW";
template <>
constexpr std::string_view kRecordName<VandrelCore::PWPromo> = "PWPromo";
template <>
constexpr std::string_view kRecordName<VandrelCore::Promo> = "Promo";
template <>
constexpr std::string_view kRecordName<VandrelCore::PromoCode> = "PromoCode";
template <>
constexpr std::string_view kRecordName<VandrelCore::PromoCodeScript> = "PromoCodeScript";
template <>
constexpr std::string_view kRecordName<VandrelCore::PromoPlayer> = "PromoPlayer";
template <>
constexpr std::string_view kRecordName<VandrelCore::PromoUser> = "PromoUser";
}  // namespace

template <class Record>
std::string VandrelCore::ToJsonText(const Record& record) {
  // The conversion picks the record's to_json, and dump without an indent adds no spaces or line
  // breaks. It throws the JSON library's type_error when a string is not valid UTF-8.
  return Json(record).dump();
}

// Works in two stages, syntax first and then the record's members, and both report with the same
// exception type.
template <class Record>
Record VandrelCore::FromJsonText(std::string_view text) {
  Json json;
  try {
    // Only the position (or the field of a number out of range): stored texts are the
    // player's data and are not repeated in logs.
    json = engine::Resources::ParseJson(text, fmt::format("{}: not valid JSON", kRecordName<Record>));
  } catch (const std::runtime_error& e) {
    // Changes the type only, so callers catch bad syntax and a mistyped member alike as
    // std::invalid_argument.
    throw std::invalid_argument(e.what());
  }
  // Builds a default record and fills it through from_json; errors from Context::Fail pass through
  // unchanged.
  return json.get<Record>();
}

// The header only declares the two templates, so other source files can link only to the
// instantiations made here.
#define BENDSHOT_RECORD_TEXT(R)                              \
  template std::string VandrelCore::ToJsonText<R>(const R&); \
  template R VandrelCore::FromJsonText<R>(std::string_view);
// A new record needs a line in this list as well as its codecs and a kRecordName specialization;
// without the line, its use in another source file fails at link time.
BENDSHOT_RECORD_TEXT(VandrelCore::Blueprint)
BENDSHOT_RECORD_TEXT(VandrelCore::Upgrade)
BENDSHOT_RECORD_TEXT(VandrelCore::VirtualItem)
BENDSHOT_RECORD_TEXT(VandrelCore::PlayerItem)
BENDSHOT_RECORD_TEXT(VandrelCore::ItemPlayerList)
BENDSHOT_RECORD_TEXT(VandrelCore::ItemBlueprintList)
BENDSHOT_RECORD_TEXT(VandrelCore::VandrelIAPManagerRun)
BENDSHOT_RECORD_TEXT(VandrelCore::PW)
BENDSHOT_RECORD_TEXT(VandrelCore::PWPromo)
BENDSHOT_RECORD_TEXT(VandrelCore::Promo)
BENDSHOT_RECORD_TEXT(VandrelCore::PromoCode)
BENDSHOT_RECORD_TEXT(VandrelCore::PromoCodeScript)
BENDSHOT_RECORD_TEXT(VandrelCore::PromoPlayer)
BENDSHOT_RECORD_TEXT(VandrelCore::PromoUser)
#undef BENDSHOT_RECORD_TEXT
