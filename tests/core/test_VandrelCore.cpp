/*
 * Checks the JSON text of items, owned lists and the catalog, the log prefixes, and the reading of
 * the packaged catalog. One sample item and its exact text serve most of the JSON tests, alone and
 * wrapped in lists. ReadIAP compares the MD5 digest of the packed text before its content matters:
 * a mismatch gives an empty result, while a match on unreadable content raises. The catalog tests
 * take the shipped asset and the configured digest, or pack small texts and compute a digest for
 * them.
 */
#include "core/VandrelCore.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/CipherSettings.h"
#include "system/Base64.h"
#include "system/Crypto.h"
#include "system/Log.h"
#include "system/Resources.h"

namespace {

using Currency = MetaData::VirtualCurrency;
using TypeItem = MetaData::TypeItem;

// ---- JSON forms ---------------------------------------------------------------------------

VandrelCore::VirtualItem ItemWithPiecesAndUpgrades() {
  // Fills every member that kItemText lists, with values that test the writer: quotes that need
  // escaping, negative numbers and a price of 0.1 that is not exact in binary.
  VandrelCore::VirtualItem item;
  item.DisplayName = "Comet \"Ball\"";
  item.ItemID = "ball2";
  item.VC = Currency::Blueprint;
  item.Currency = 2;
  item.CountArray = 7;
  // The fields are Id, BlueprintId, VC, Value and Amount, in the order in which they are written.
  item.Blueprint = {{1, "ball2_bp1", Currency::AD, 0, 0}, {2, "ball2_bp2", Currency::Gold, 5, -3}};
  item.Upgrade = {{"speed", 3, 2.5f}, {"spin", -1, 0.1f}};
  item.Category = MetaData::Category::VirtualItem;
  item.Item = MetaData::VirtualItem::Ball;
  item.Type = TypeItem::ball2;
  item.StartDurationId = "start";
  item.AssociatedId = "assoc";
  item.Amount = 4;
  item.Free = 1;
  item.XPLevelRequired = 12;
  return item;
}

// Enumerations are stored as numbers: ball2 is 39, Gold is 6 and AD is 1. The price 0.1f must
// appear as 0.1, whereas the same float widened to double would print as 0.10000000149011612. Keep
// this text in step with the sample item above.
constexpr std::string_view kItemText =
    R"({"DisplayName":"Comet \"Ball\"","ItemID":"ball2","VC":2,"Currency":2,"CountArray":7,)"
    R"("Blueprint":[{"Id":1,"BlueprintId":"ball2_bp1","VC":1,"Value":0,"Amount":0},)"
    R"({"Id":2,"BlueprintId":"ball2_bp2","VC":6,"Value":5,"Amount":-3}],)"
    R"("Upgrade":[{"Name":"speed","Value":3,"Price":2.5},{"Name":"spin","Value":-1,"Price":0.1}],)"
    R"("Category":2,"Item":1,"Type":39,"StartDurationId":"start","AssociatedId":"assoc","Amount":4,"Free":1,)"
    R"("XPLevelRequired":12})";

TEST(VandrelCoreJson, ItemIsWrittenByteForByteAndReadsBack) {
  const auto item = ItemWithPiecesAndUpgrades();
  // Compares the whole text, so the order of members, the spacing and the number format are all
  // fixed by it.
  EXPECT_EQ(VandrelCore::ToJsonText(item), kItemText);
  EXPECT_EQ(VandrelCore::FromJsonText<VandrelCore::VirtualItem>(kItemText), item);
}

TEST(VandrelCoreJson, ListsWrapTheirRecordsInOneMember) {
  VandrelCore::ItemPlayerList owned;
  // The record inside a list must have the same text as the record alone, so the expected text is
  // built from kItemText.
  owned.list = {ItemWithPiecesAndUpgrades()};
  EXPECT_EQ(VandrelCore::ToJsonText(owned), "{\"list\":[" + std::string(kItemText) + "]}");

  VandrelCore::VandrelIAPManagerRun catalog;
  catalog.VI = {ItemWithPiecesAndUpgrades(), ItemWithPiecesAndUpgrades()};
  EXPECT_EQ(VandrelCore::ToJsonText(catalog),
            "{\"VI\":[" + std::string(kItemText) + "," + std::string(kItemText) + "]}");

  VandrelCore::ItemBlueprintList held;
  held.list = {{3, "skin7_bp2", Currency::AD, 0, 0}};
  EXPECT_EQ(VandrelCore::ToJsonText(held),
            R"({"list":[{"Id":3,"BlueprintId":"skin7_bp2","VC":1,"Value":0,"Amount":0}]})");

  // The short form keeps bare type numbers instead of whole items: skin1 is 2 and ball1 is 38.
  VandrelCore::PlayerItem shortForm;
  shortForm.listOfItem = {TypeItem::skin1, TypeItem::ball1};
  EXPECT_EQ(VandrelCore::ToJsonText(shortForm), R"({"listOfItem":[2,38]})");
  EXPECT_EQ(VandrelCore::FromJsonText<VandrelCore::PlayerItem>(R"({"listOfItem":[2,38]})"), shortForm);

  // An empty list is still written as an array; the member is neither dropped nor null.
  EXPECT_EQ(VandrelCore::ToJsonText(VandrelCore::ItemPlayerList{}), R"({"list":[]})");
  EXPECT_EQ(VandrelCore::ToJsonText(VandrelCore::VandrelIAPManagerRun{}), R"({"VI":[]})");
}

// Members left out take their defaults: the retired currency 3 for an item, AD for a piece,
// category VirtualItem, kind Skin, type none and empty strings.
TEST(VandrelCoreJson, MissingMembersTakeTheirDefaults) {
  // Writing the record back shows every default at once, including those of members that no other
  // check here reads. The two kinds of record differ: an item without a currency gets 3, which has
  // no name, while a piece gets AD, which is 1.
  EXPECT_EQ(VandrelCore::ToJsonText(VandrelCore::FromJsonText<VandrelCore::VirtualItem>("{}")),
            R"({"DisplayName":"","ItemID":"","VC":3,"Currency":0,"CountArray":0,"Blueprint":[],"Upgrade":[],)"
            R"("Category":2,"Item":0,"Type":0,"StartDurationId":"","AssociatedId":"","Amount":0,"Free":0,)"
            R"("XPLevelRequired":0})");
  EXPECT_EQ(VandrelCore::ToJsonText(VandrelCore::FromJsonText<VandrelCore::Blueprint>(R"({"BlueprintId":"x"})")),
            R"({"Id":0,"BlueprintId":"x","VC":1,"Value":0,"Amount":0})");
  EXPECT_EQ(VandrelCore::ToJsonText(VandrelCore::FromJsonText<VandrelCore::Upgrade>("{}")),
            R"({"Name":"","Value":0,"Price":0.0})");
  EXPECT_TRUE(VandrelCore::FromJsonText<VandrelCore::ItemPlayerList>("{}").list.empty());
}

TEST(VandrelCoreJson, UnknownMembersAreIgnoredAtEveryLevel) {
  // An unknown member stands at each depth: beside the list, inside the item with nested content
  // of its own, and inside the piece.
  const auto owned = VandrelCore::FromJsonText<VandrelCore::ItemPlayerList>(
      R"({"version":2,"list":[{"ItemID":"skin3","Extra":{"deep":[1,"x"]},"Type":4,)"
      R"("Blueprint":[{"BlueprintId":"skin3_bp1","Colour":"red"}]}]})");
  ASSERT_EQ(owned.list.size(), 1u);
  EXPECT_EQ(owned.list[0].ItemID, "skin3");
  EXPECT_EQ(owned.list[0].Type, TypeItem::skin3);
  ASSERT_EQ(owned.list[0].Blueprint.size(), 1u);
  EXPECT_EQ(owned.list[0].Blueprint[0].BlueprintId, "skin3_bp1");
  // The piece gave no currency, so skipping the unknown member must not disturb the default.
  EXPECT_EQ(owned.list[0].Blueprint[0].VC, Currency::AD);
}

// Numbers that name no enumerator survive a round trip: damaged data is not silently renamed.
TEST(VandrelCoreJson, EnumerationNumbersAreKeptAsStored) {
  const auto item = VandrelCore::FromJsonText<VandrelCore::VirtualItem>(R"({"VC":3,"Type":1,"Item":9})");
  // Compared as integers because no enumerator exists for these numbers.
  EXPECT_EQ(static_cast<int>(item.VC), 3);
  EXPECT_EQ(static_cast<int>(item.Type), 1);
  EXPECT_EQ(static_cast<int>(item.Item), 9);
}

// Drops the result and gives each record type a function of the same signature, so a table can
// hold a pointer to it.
template <class Record>
void Parse(std::string_view text) {
  (void)VandrelCore::FromJsonText<Record>(text);
}

// Bad JSON, the reader to run on it and the part of the message that must appear.
struct BadText {
  const char* text;
  void (*parse)(std::string_view);
  const char* message;  // must appear in the error
};

TEST(VandrelCoreJson, AMistypedMemberIsAnErrorNamingIt) {
  // The path in a message leads from the outer record to the faulty member with zero-based
  // positions, such as VI[0].Blueprint[0].Amount. The number limits fail at different stages:
  // 1e400 is too large even for a double and stops the JSON parser, while 1e39 parses but does not
  // fit the float price. Likewise 4294967296 would turn into 0 if it were cut to 32 bits.
  const BadText cases[] = {
      {R"({"VC":"6"})", Parse<VandrelCore::VirtualItem>, R"(VirtualItem: "VC" must be an integer)"},
      {R"({"DisplayName":5})", Parse<VandrelCore::VirtualItem>, R"("DisplayName" must be a string)"},
      {R"({"ItemID":null})", Parse<VandrelCore::VirtualItem>, R"("ItemID" must be a string)"},
      {R"({"Currency":1.5})", Parse<VandrelCore::VirtualItem>, R"("Currency" must be an integer)"},
      {R"({"Free":4294967296})", Parse<VandrelCore::VirtualItem>, R"("Free" is out of the 32-bit integer range)"},
      {R"({"Blueprint":{}})", Parse<VandrelCore::VirtualItem>, R"("Blueprint" must be an array)"},
      {R"({"Blueprint":[{},{"BlueprintId":7}]})", Parse<VandrelCore::VirtualItem>,
       R"("Blueprint[1].BlueprintId" must be a string)"},
      {R"({"Upgrade":[{"Price":"cheap"}]})", Parse<VandrelCore::VirtualItem>, R"("Upgrade[0].Price" must be a number)"},
      {R"({"Blueprint":[3]})", Parse<VandrelCore::VirtualItem>, R"("Blueprint[0]" must be a JSON object)"},
      {R"({"list":[{"Type":"skin1"}]})", Parse<VandrelCore::ItemPlayerList>,
       R"(ItemPlayerList: "list[0].Type" must be an integer)"},
      {R"({"list":[{"VC":true}]})", Parse<VandrelCore::ItemBlueprintList>, R"("list[0].VC" must be an integer)"},
      {R"({"listOfItem":[2,"ball1"]})", Parse<VandrelCore::PlayerItem>,
       R"(PlayerItem: "listOfItem[1]" must be an integer)"},
      {R"({"VI":[{"Blueprint":[{"Amount":"1"}]}]})", Parse<VandrelCore::VandrelIAPManagerRun>,
       R"("VI[0].Blueprint[0].Amount" must be an integer)"},
      {"[]", Parse<VandrelCore::VirtualItem>, "VirtualItem: must be a JSON object"},
      {R"({"list":[)", Parse<VandrelCore::ItemPlayerList>, "ItemPlayerList: not valid JSON"},
      {"", Parse<VandrelCore::PlayerItem>, "PlayerItem: not valid JSON"},
      // Numbers too large for their field are damage too, named like any other.
      {R"({"list":[{"Amount":1e400}]})", Parse<VandrelCore::ItemPlayerList>,
       "ItemPlayerList: not valid JSON: list[0].Amount: number out of range"},
      {R"({"VI":[{"Upgrade":[{"Price":1e39}]}]})", Parse<VandrelCore::VandrelIAPManagerRun>,
       R"("VI[0].Upgrade[0].Price" is out of range)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      c.parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      // Searches for a part of the message, since some rows leave out the record's name at the
      // front.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// ---- Logger -------------------------------------------------------------------------------

TEST(VandrelCoreLogger, PrefixesEachLevel) {
  // Capture is shared by the whole process; clearing it first makes the count of three below
  // dependable.
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  VandrelCore::Logger::Log("one");
  VandrelCore::Logger::LogWarning("two");
  VandrelCore::Logger::LogError("three");
  const auto lines = engine::Log::Captured();
  // Ends the test before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
  EXPECT_EQ(lines[0].text, "Vandrel one");
  EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
  EXPECT_EQ(lines[1].text, "Vandrel two");
  EXPECT_EQ(lines[2].level, engine::LogLevel::Error);
  EXPECT_EQ(lines[2].text, "Vandrel three");
  engine::Log::SetCapture(false);
}

TEST(VandrelCoreIAPManager, EnablingTheAssetMakesItTheInstance) {
  VandrelCore::VandrelIAPManager first;
  VandrelCore::VandrelIAPManager second;
  // Enabling stores the object's own address in the static instance, and the one enabled last
  // wins.
  first.OnEnable();
  EXPECT_EQ(VandrelCore::VandrelIAPManager::instance, &first);
  second.OnEnable();
  EXPECT_EQ(VandrelCore::VandrelIAPManager::instance, &second);
  // Both managers are locals, so the static pointer would dangle after this test if it were not
  // reset.
  VandrelCore::VandrelIAPManager::instance = nullptr;
}

// ---- The packaged catalog -----------------------------------------------------------------

std::string ShippedAsset() {
  // The text as packed, before any decoding, because the digest is taken over this form.
  const auto text = engine::Resources::LoadText("IAP");
  if (!text) throw std::runtime_error("the shipped catalog asset IAP is missing");
  return *text;
}

TEST(VandrelCoreReadIAP, TheShippedAssetGivesEveryItemInOrder) {
  const auto catalog = VandrelCore::ReadIAP();
  ASSERT_TRUE(catalog.has_value());
  // The 36 characters and 42 balls that the item numbering provides.
  ASSERT_EQ(catalog->VI.size(), 78u);
  // Screens find items by ItemID and by Type: both must agree for every entry.
  for (const auto& item : catalog->VI) {
    SCOPED_TRACE(item.ItemID);
    // An item whose type has no name fails here too, because an empty optional equals no text.
    EXPECT_EQ(MetaData::ToName(item.Type), item.ItemID);
    EXPECT_FALSE(item.DisplayName.empty());
  }
  EXPECT_EQ(catalog->VI.front().Type, TypeItem::skin1);
  EXPECT_EQ(catalog->VI.front().VC, Currency::Gold);
}

TEST(VandrelCoreReadIAP, OneChangedCharacterGivesNoCatalogAlthoughItStillDecodes) {
  const std::string shipped = ShippedAsset();
  const std::string digest = CipherSettings::Get().CatalogHash;
  // Proves first that the untouched text and this digest are accepted, so the refusal below can
  // only come from the changed character.
  ASSERT_TRUE(VandrelCore::ReadIAP(shipped, digest).has_value());

  std::string changed = shipped;
  const std::size_t at = changed.size() / 2;  // inside a full group, so any alphabet letter stays valid
  // Picks B when the character is already A, so the text differs whatever stood there.
  changed[at] = changed[at] == 'A' ? 'B' : 'A';
  const CipherSettings s = CipherSettings::Get();
  // Decoding does not notice the change, so the digest comparison is what has to catch it.
  EXPECT_NO_THROW((void)engine::TripleDesPassThroughDecode(changed, s.PinDES3, s.InitializerPinDES3));
  // A mismatch is reported as an empty result and not as an exception, so callers must test for it
  // before use.
  EXPECT_FALSE(VandrelCore::ReadIAP(changed, digest).has_value());
}

TEST(VandrelCoreReadIAP, DigestIsComparedExactly) {
  const std::string shipped = ShippedAsset();
  // The digest is right apart from its letter case; the comparison does not fold case, so a
  // configured digest has to be in lower case.
  std::string upper = engine::Md5Hex(shipped);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(VandrelCore::ReadIAP(shipped, upper).has_value());
  EXPECT_FALSE(VandrelCore::ReadIAP(shipped, "").has_value());
}

// A text that matches its digest was packed that way: being unreadable is a broken build.
TEST(VandrelCoreReadIAP, AMatchingDigestOnUnreadableTextRaises) {
  // Each row gets one step further than the one before: it fails at Base64, then at JSON parsing,
  // then at the type of a member.
  const std::string cases[] = {
      "not Base64!",                                                   // not Base64
      engine::Base64Encode(std::string("VI: nothing")),                // not JSON
      engine::Base64Encode(std::string(R"({"VI":[{"VC":"Gold"}]})")),  // not a catalog
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    // The digest is computed from the same text, so the comparison passes and the failure comes
    // from reading. FromJsonText raises std::invalid_argument, which is not a runtime_error, so
    // ReadIAP has to report it as the type expected here.
    EXPECT_THROW((void)VandrelCore::ReadIAP(text, engine::Md5Hex(text)), std::runtime_error);
  }
}

TEST(VandrelCoreReadIAP, APackedCatalogReadsBackEqual) {
  VandrelCore::VandrelIAPManagerRun catalog;
  catalog.VI = {ItemWithPiecesAndUpgrades()};
  // Packs the catalog as Base64 over its JSON text; the digest below covers the Base64 form and
  // not the JSON.
  const std::string text = engine::Base64Encode(VandrelCore::ToJsonText(catalog));
  const auto read = VandrelCore::ReadIAP(text, engine::Md5Hex(text));
  ASSERT_TRUE(read.has_value());
  // Compares whole records, so pieces, upgrades and the escaped display name must all survive the
  // packing.
  EXPECT_EQ(*read, catalog);
}

}  // namespace
