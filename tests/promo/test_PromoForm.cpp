// The game's forms read by pure functions: every malformed input is a reason, never a crash.

#include <gtest/gtest.h>

#include "promo/PromoForm.h"

namespace {

using promo::ParseForm;

TEST(PromoForm, ParseFormDecodesFieldsInOrder) {
  // Covers the decoding rules in one body: "+" becomes a space, "%73" becomes "s", and both
  // "Promo=" and the bare "flag" give an empty value.
  const auto form = ParseForm("PlayerName=Guest_1a+2b&Promo=&count=100&namegame=Bend%73hot&flag");
  ASSERT_TRUE(form.ok()) << form.error;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"PlayerName", "Guest_1a 2b"}, {"Promo", ""}, {"count", "100"}, {"namegame", "Bendshot"}, {"flag", ""}};
  EXPECT_EQ(form.fields, expected);
  EXPECT_EQ(ParseForm("").fields.size(), 0u);
  // Empty pieces between or after separators are skipped, so only a and b remain and no error is
  // raised.
  EXPECT_EQ(ParseForm("a=1&&b=2&").fields.size(), 2u);
}

struct BadForm {
  std::string body;
  std::string reason;  // part of the error
};

TEST(PromoForm, MalformedBodiesGiveAReason) {
  // The last two cases sit just past their limits: 4097 bytes against 4096, and the 17 fields a to
  // q against 16.
  const std::vector<BadForm> cases = {
      {"a=%", "percent escape"},
      {"a=%4", "percent escape"},
      {"a=%zz", "percent escape"},
      {"=value", "without a name"},
      {"a=1&a=2", "repeats"},
      {std::string(4097, 'a'), "larger than 4096"},
      {"a=1&b=1&c=1&d=1&e=1&f=1&g=1&h=1&i=1&j=1&k=1&l=1&m=1&n=1&o=1&p=1&q=1", "more than 16"},
  };
  for (const auto& c : cases) {
    const auto form = ParseForm(c.body);
    EXPECT_FALSE(form.ok()) << c.body.substr(0, 40);
    EXPECT_NE(form.error.find(c.reason), std::string::npos) << c.body.substr(0, 40) << " -> " << form.error;
    // A failed parse hands back no fields, not even those read before the error, such as the first
    // a in "a=1&a=2".
    EXPECT_TRUE(form.fields.empty());
  }
}

// Exactly what the game posts.
TEST(PromoForm, TheGamesThreeFormsAreRead) {
  // The two spellings of the game field count as different names, since a repeated name is
  // refused; their values must agree.
  const auto table = promo::ReadCodeTableQuery("namegame=Bendshot&NameGame=Bendshot");
  ASSERT_TRUE(table.request) << table.error;
  EXPECT_EQ(table.request->game, "Bendshot");

  // The player query carries an empty Promo field, while the report below fills it with the code's
  // id.
  const auto player =
      promo::ReadPlayerQuery("PlayerName=Guest_1a2b3&Promo=&count=100&namegame=Bendshot&NameGame=Bendshot");
  ASSERT_TRUE(player.request) << player.error;
  EXPECT_EQ(player.request->player, "Guest_1a2b3");
  EXPECT_EQ(player.request->game, "Bendshot");
  EXPECT_EQ(player.request->count, 100);

  const auto report =
      promo::ReadRedemptionReport("PlayerName=Guest_1a2b3&Promo=12&count=0&namegame=Bendshot&NameGame=Bendshot");
  ASSERT_TRUE(report.request) << report.error;
  EXPECT_EQ(report.request->player, "Guest_1a2b3");
  EXPECT_EQ(report.request->codeId, 12);
}

TEST(PromoForm, CountIsOptionalAndCapped) {
  // A missing count means 100, but an explicit 0 on the next line stays 0 and is not taken as
  // missing.
  EXPECT_EQ(promo::ReadPlayerQuery("PlayerName=p&namegame=G").request->count, 100);
  EXPECT_EQ(promo::ReadPlayerQuery("PlayerName=p&namegame=G&count=0").request->count, 0);
  // A count that is too large is lowered to the cap, not refused; text that is not a plain number,
  // such as "-5", is an error.
  EXPECT_EQ(promo::ReadPlayerQuery("PlayerName=p&namegame=G&count=999999999").request->count, promo::kMaxPlayerRecords);
}

struct FormCase {
  std::string body;
  std::string reason;
};

TEST(PromoForm, InvalidFieldsAreRefusedWithTheFieldNamed) {
  // Valid game fields for the later cases, so that each fails on the field it is about; the first
  // four leave them out because they test the game name itself.
  const std::string good = "&namegame=Bendshot&NameGame=Bendshot";
  // Names are checked after decoding: "%2F" is refused as a slash, "%0A" as a line break and "%00"
  // as a zero byte. Ids are digits only, so a sign, an exponent or an empty value fails, and so
  // does a tenth digit.
  const std::vector<FormCase> reports = {
      {"PlayerName=p&Promo=1", "namegame is missing"},
      {"PlayerName=p&Promo=1&namegame=A&NameGame=B", "differ"},
      {"PlayerName=p&Promo=1&namegame=Bend%2Fshot", "namegame must be"},
      {"PlayerName=p&Promo=1&namegame=" + std::string(65, 'a'), "namegame must be"},
      {"Promo=1" + good, "PlayerName is missing"},
      {"PlayerName=&Promo=1" + good, "PlayerName must be"},
      {"PlayerName=" + std::string(65, 'p') + "&Promo=1" + good, "PlayerName must be"},
      {"PlayerName=a%0Ab&Promo=1" + good, "PlayerName must be"},
      {"PlayerName=a%00b&Promo=1" + good, "PlayerName must be"},
      {"PlayerName=%C3&Promo=1" + good, "PlayerName must be"},        // cut UTF-8
      {"PlayerName=%C0%AF&Promo=1" + good, "PlayerName must be"},     // overlong
      {"PlayerName=%ED%A0%80&Promo=1" + good, "PlayerName must be"},  // surrogate
      {"PlayerName=p" + good, "Promo is missing"},
      {"PlayerName=p&Promo=" + good, "Promo must be"},
      {"PlayerName=p&Promo=-1" + good, "Promo must be"},
      {"PlayerName=p&Promo=1e3" + good, "Promo must be"},
      {"PlayerName=p&Promo=1234567890" + good, "Promo must be"},
      {"PlayerName=p&Promo=1&count=x" + good, "count must be"},
      {"PlayerName=p&Promo=1&count=-5" + good, "count must be"},
  };
  for (const auto& c : reports) {
    const auto result = promo::ReadRedemptionReport(c.body);
    EXPECT_FALSE(result.request) << c.body;
    // The error has to name the field at fault, so being refused for some other reason does not
    // pass.
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.body << " -> " << result.error;
  }
  // A report sent to the player address is not a query.
  EXPECT_FALSE(promo::ReadPlayerQuery("PlayerName=p&Promo=3" + good).request);
}

TEST(PromoForm, NamesAcceptWhatPlayersAndProductsUse) {
  // Player names may use accented letters, other scripts and emoji as long as the bytes are valid
  // UTF-8.
  for (const std::string name : {"Guest_1a2b3", "Jos\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "a b", "\xF0\x9F\x8E\xAF"})
    EXPECT_TRUE(promo::IsValidPlayerName(name)) << name;
  for (const std::string name : {"Bendshot", "Bend shot 2", "com.vandrel.bendshot", "a-b_c"})
    EXPECT_TRUE(promo::IsValidGameName(name)) << name;
  // Game names are narrower: the bytes C3 A9, accepted inside a player name above, are refused
  // here.
  for (const std::string name : {"", "a/b", "a'b", "a\nb", "\xC3\xA9"})
    EXPECT_FALSE(promo::IsValidGameName(name)) << name;
  // Zero is a real id, so callers must test whether a result is present, not whether it is
  // nonzero.
  EXPECT_EQ(promo::ParseCodeId("0"), 0);
  EXPECT_EQ(promo::ParseCodeId("999999999"), 999999999);
  // A leading plus is refused, although many number parsers would read it as 1.
  EXPECT_FALSE(promo::ParseCodeId("+1"));
}

}  // namespace
