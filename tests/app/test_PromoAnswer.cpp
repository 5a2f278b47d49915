/*
 * Checks how the promo service's raw answer is sorted and turned into typed data. Classify labels
 * a text as empty, a status or data; ParsePlayer and ParseCode read the two JSON shapes and give a
 * result that tests false on failure, with the reason written to the string passed as second
 * argument. The failing cases look for a fragment of that reason, so rewording a message in the
 * parser means editing the tables here.
 */
#include "app/PromoAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// std::string's count constructor repeats a single character, so a longer piece such as {"a":
// needs this loop. A count of zero or less gives an empty string.
std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A status must match whole and case for case: a trailing newline or a small first letter already
// turns it into Data. The doubled word counts as a status of its own.
TEST(PromoAnswer, StatusTextsAreExactlyTheThree) {
  using K = PromoAnswer::Kind;
  const std::vector<std::pair<std::string, K>> cases = {
      {"", K::Empty},
      {"Sccessfull", K::Status},
      {"SccessfullSccessfull", K::Status},
      {"FaildServer", K::Status},
      {"Successful", K::Data},
      {"Sccessfull\n", K::Data},
      {"sccessfull", K::Data},
      {"{}", K::Data},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(PromoAnswer::Classify(text), kind) << '"' << text << '"';
}

TEST(PromoAnswer, TheServiceShapesAreRead) {
  const auto user = PromoAnswer::ParsePlayer(
      R"({"PlayerList":[{"Player":"Guest_1","PromoCode":"5"},{"Player":"Guest_1","PromoCode":"12"}]})");
  ASSERT_TRUE(user);
  // Fatal on a mismatch, since a shorter list would make the index below read out of bounds.
  ASSERT_EQ(user->PlayerList.size(), 2u);
  EXPECT_EQ(user->PlayerList[1].PromoCode, "12");

  const auto codes = PromoAnswer::ParseCode(
      R"({"promoPass":{"pwPromoList":[{"Id":3,"Pass":"","Hash":"ab"}]},)"
      R"("promoCode":{"promoCodeKey":"k","dateTime":"d","listPromo":[{"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1}]}})");
  ASSERT_TRUE(codes);
  ASSERT_EQ(codes->promoPass.pwPromoList.size(), 1u);
  EXPECT_EQ(codes->promoPass.pwPromoList[0].Id, 3);
  EXPECT_EQ(codes->promoPass.pwPromoList[0].Hash, "ab");
  ASSERT_EQ(codes->promoCode.listPromo.size(), 2u);
  // The service sends enumerators as plain numbers: 6 in vc reads as Gold and 4 in vi as skin3, so
  // renumbering either enum breaks the reading.
  EXPECT_EQ(codes->promoCode.listPromo[0].vc, MetaData::VirtualCurrency::Gold);
  EXPECT_EQ(codes->promoCode.listPromo[1].vi, MetaData::TypeItem::skin3);
  // Written back in field order, the text is the service's own.
  EXPECT_EQ(
      VandrelCore::ToJsonText(*codes),
      R"({"promoPass":{"pwPromoList":[{"Id":3,"Pass":"","Hash":"ab"}]},)"
      R"("promoCode":{"promoCodeKey":"k","dateTime":"d","listPromo":[{"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1}]}})");
  // Members the game does not know are skipped; missing ones keep their defaults.
  const auto sparse = PromoAnswer::ParseCode(R"({"extra":[1],"promoPass":{"pwPromoList":[{"Id":1}]}})");
  ASSERT_TRUE(sparse);
  EXPECT_EQ(sparse->promoPass.pwPromoList[0].Hash, "");
  EXPECT_TRUE(sparse->promoCode.listPromo.empty());
}

TEST(PromoAnswer, AnythingElseGivesNothingAndSaysWhy) {
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  // Empty and status texts are refused with a reason of their own, while the quoted status word is
  // valid JSON and fails for not being an object. The oversize text is well formed and its padding
  // alone is kMaxBytes long, so it passes the limit whatever that constant is.
  const std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"status", "FaildServer", "status"},
      {"html", "<html><body>502 Bad Gateway</body></html>", "not valid JSON"},
      {"cut short", R"({"PlayerList":[{"Player":"a")", "not valid JSON"},
      {"not an object", R"([{"Player":"a","PromoCode":"1"}])", "must be a JSON object"},
      {"a bare string", R"("Sccessfull")", "must be a JSON object"},
      {"list as object", R"({"PlayerList":{"Player":"a"}})", "must be an array"},
      {"entry not an object", R"({"PlayerList":[1]})", "must be a JSON object"},
      {"code id as number", R"({"PlayerList":[{"Player":"a","PromoCode":5}]})", "must be a string"},
      {"bad UTF-8", "{\"PlayerList\":[{\"Player\":\"\xFF\"}]}", "not valid JSON"},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), "nesting deeper than 128 levels"},
      // A member after the deep one is what made the reader copy it, recursively, off the stack.
      {"deep nesting, then a member",
       R"({"PlayerList":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"x":1})",
       "nesting deeper than 128 levels"},
      {"oversize", R"({"PlayerList":[],"pad":")" + std::string(PromoAnswer::kMaxBytes, 'x') + "\"}", "over the limit"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(PromoAnswer::ParsePlayer(c.text, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  // 4294967296 is 2 to the 32nd: cut down to 32 bits it would silently become Id 0, so it has to
  // be refused.
  const std::vector<Case> codeCases = {
      {"pass list as object", R"({"promoPass":{"pwPromoList":{}}})", "must be an array"},
      {"id as text", R"({"promoPass":{"pwPromoList":[{"Id":"5"}]}})", "must be an integer"},
      {"id too large", R"({"promoPass":{"pwPromoList":[{"Id":4294967296}]}})", "out of the 32-bit integer range"},
      {"digest as number", R"({"promoPass":{"pwPromoList":[{"Id":5,"Hash":5}]}})", "must be a string"},
      {"campaign not an object", R"({"promoCode":[]})", "must be a JSON object"},
      {"value as float", R"({"promoCode":{"listPromo":[{"value":1.5}]}})", "must be an integer"},
      {"category as null", R"({"promoCode":{"listPromo":[{"category":null}]}})", "must be an integer"},
      {"deep nesting, then a member",
       R"({"promoPass":)" + Repeated(R"({"a":)", 100000) + "1" + std::string(100000, '}') + R"(,"promoCode":{}})",
       "nesting deeper than 128 levels"},
  };
  for (const Case& c : codeCases) {
    std::string why;
    EXPECT_FALSE(PromoAnswer::ParseCode(c.text, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    // This check fits here because none of these texts is empty; find returns 0 for an empty
    // string, so the empty case of the first table would fail it.
    EXPECT_EQ(why.find(c.text), std::string::npos) << c.name << ": the answer is not quoted back";
  }
}

}  // namespace
