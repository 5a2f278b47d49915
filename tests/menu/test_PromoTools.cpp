// The promo window's developer tools: the code tables and the campaign record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <set>

#include "PromoFixture.h"
#include "system/Resources.h"
#include "support/TempDir.h"

namespace {

using promotest::PromoFixture;

TEST(PromoTools, RandomStringDrawsLettersOfTheCaseAsked) {
  PromoFixture f;
  PromoCodeUI& ui = *f.promo.window;
  const std::string lower = ui.RandomString(64, true), upper = ui.RandomString(64, false);
  ASSERT_EQ(lower.size(), 64u);
  ASSERT_EQ(upper.size(), 64u);
  for (char c : lower) EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
  for (char c : upper) EXPECT_TRUE(c >= 'A' && c <= 'Z') << c;
  // With 26 letters, 64 even draws give about 24 different ones, so the bound of 10 leaves wide
  // room for chance, while one letter repeated fails.
  EXPECT_EQ(std::set<char>(lower.begin(), lower.end()).size() > 10, true) << "drawn, not repeated";
  EXPECT_EQ(ui.RandomString(0, true), "");
  EXPECT_EQ(ui.RandomString(-3, true), "");
}

TEST(PromoTools, Create100JsonWritesThreeTablesAndLogsNoPlainCode) {
  PromoFixture f;
  testing_support::TempDir dir;
  f.promo.window->toolFolder = dir.Path();
  f.promo.window->Create100Json();

  // Uses EXPECT because an ASSERT cannot sit in a lambda that returns a value. The ordered JSON
  // type keeps keys in file order, which the comparison with the logged text below needs.
  const auto read = [&](const char* name) {
    const std::filesystem::path file = dir / "Resources" / name;
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << name;
    // The mask drops the file type bits; 0600 means only the owner may read or write, for each of
    // the three tables.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    return nlohmann::ordered_json::parse(*engine::Resources::ReadFile(file))["pwPromoList"];
  };
  const auto all = read("Promo.json"), keys = read("PromoKeys.json"), digests = read("PromoHash.json");
  ASSERT_EQ(all.size(), 100u);
  ASSERT_EQ(keys.size(), 100u);
  ASSERT_EQ(digests.size(), 100u);
  const ScurityCore sc;
  for (int i = 0; i < 100; ++i) {
    const std::string pass = all[i]["Pass"];
    EXPECT_EQ(all[i]["Id"], i);
    EXPECT_EQ(pass.size(), 8u);
    EXPECT_EQ(pass.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << pass;
    EXPECT_EQ(all[i]["Hash"], sc.GetHash(pass));
    // Ordered objects compare key order too, and equality also shows that this table carries no
    // Hash field.
    EXPECT_EQ(keys[i], (nlohmann::ordered_json{{"Id", i}, {"Pass", pass}}));
    EXPECT_EQ(digests[i], (nlohmann::ordered_json{{"Id", i}, {"Hash", sc.GetHash(pass)}}));
    EXPECT_FALSE(f.Logged(pass)) << "plain code " << pass << " in the log";
  }
  EXPECT_TRUE(f.Logged(digests.dump())) << "the digest table is logged for the service";

  // The digest table is the one the code handler reads: every code then redeems.
  f.Setting().promoPass =
      VandrelCore::FromJsonText<VandrelCore::PWPromo>(nlohmann::ordered_json{{"pwPromoList", digests}}.dump());
  // A reward of one Gold makes a successful redemption show as a balance raised by exactly one.
  f.Setting().promoCode.listPromo.push_back(
      {MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 1});
  f.OpenWindow();
  const int gold = f.Gold();
  f.Redeem(all[42]["Pass"]);
  EXPECT_EQ(f.Gold(), gold + 1);
  // Row 42 has Id 42, as the loop checked, and the stored form is an underscore followed by that
  // Id.
  EXPECT_EQ(f.StoredPromoCode(), "_42");
}

TEST(PromoTools, CreateJsonSealsTheCampaignKeyAndLogsTheRecord) {
  PromoFixture f;
  PromoCodeUI& ui = *f.promo.window;
  ui.promoCode.promoCodeKey = "spring";
  ui.promoCode.dateTime = "2024-05-01";
  ui.promoCode.listPromo.push_back(
      {MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 500});
  ui.CreateJson();
  // Hashed here independently, so the next check shows that CreateJson replaced the plain key in
  // place.
  const std::string sealed = ScurityCore().GetHash("spring");
  EXPECT_EQ(ui.promoCode.promoCodeKey, sealed);
  // Enum values are logged as numbers: here category 1, currency 6 and item type 0.
  EXPECT_TRUE(f.Logged(R"({"promoCodeKey":")" + sealed +
                       R"(","dateTime":"2024-05-01","listPromo":[{"category":1,"vc":6,"vi":0,"value":500}]})"));
}

}  // namespace
