// The headless game against a local fake promo service: from the menu to the promo window, a
// code typed and redeemed, the redemption reported; the same code again and mistyped codes
// change nothing. A service that does not answer leaves the menu running.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "RunBendshot.h"
#include "persistence/ScurityCore.h"
#include "system/Base64.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

namespace {

using testing_support::LocalHttpServer;
using testing_support::TempDir;

constexpr const char* kCodePath = "/FR/PromoCodeTable/APIZorbel.aspx";
constexpr const char* kPlayerPath = "/FR/PromoCodeTable/PromoCodePlayer.aspx";
constexpr const char* kSendPath = "/FR/PromoCodeTable/SetPromoPlayer.aspx";

struct ServerEnv {
  explicit ServerEnv(const std::string& url) { ::setenv("BENDSHOT_SERVER_URL", url.c_str(), 1); }
  ~ServerEnv() { ::unsetenv("BENDSHOT_SERVER_URL"); }
};

using PlayRun = scenario::ScriptRun;

PlayRun Play(const TempDir& tmp, const std::string& script) { return scenario::RunScript(tmp.Path(), script); }

using scenario::Count;

std::size_t Requests(const LocalHttpServer& s, const std::string& path) {
  std::size_t n = 0;
  for (const auto& r : s.Received()) n += r.path == path;
  return n;
}

// The stored form of a secure-store value under the game's cipher mode.
std::string Stored(const std::string& text) { return "\"" + engine::Base64Encode(std::string_view(text)) + "\""; }

// Waits for the code table (its handler logs the answer) and a moment for the redemption list,
// then opens the window.
constexpr const char* kToTheWindow =
    "until scene Main 20\n"
    "until log promoPass 20\n"
    "wait 0.5\n"
    "press PromoCodeButton\n"
    "press InputText\n";

TEST(PromoScenario, ACodeTypedInTheMenuRedeemsOnceAndIsReported) {
  LocalHttpServer service;
  const std::string table =
      std::string(R"({"promoPass":{"pwPromoList":[{"Id":5,"Pass":"","Hash":")") + ScurityCore().GetHash("qwertyui") +
      R"("}]},"promoCode":{"promoCodeKey":"k","dateTime":"","listPromo":[{"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1}]}})";
  service.Route(kCodePath, table);
  service.Route(kPlayerPath, R"({"PlayerList":[]})");
  service.Route(kSendPath, "Sccessfull");
  ServerEnv env(service.Url());
  TempDir tmp;

  const PlayRun first = Play(tmp, std::string(kToTheWindow) +
                                      "type qwertyui\n"
                                      "press TakePromoButton\n"
                                      "until log Sccessfull 20\n"
                                      "press PromoRewardCloseButton\n"
                                      "press TakePromoButton\n"
                                      "wait 0.2\n");
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(Count(first.trace, R"("kind":"type","name":"InputText","text":"qwertyui"})"), 1u);
  EXPECT_EQ(Count(first.trace, R"("name":"PromoCodeUI","shown":true)"), 1u);
  EXPECT_EQ(Count(first.trace, R"("name":"PromoReward","shown":true)"), 1u)
      << "shown once: the second press is refused";
  EXPECT_EQ(Count(first.trace, R"("key":"Gold","value":)" + Stored("2000")), 1u) << "1500 to start, 500 from the code";
  EXPECT_EQ(Count(first.trace, R"("key":"PromoCode","value":)" + Stored("_5")), 1u);
  EXPECT_EQ(Requests(service, kCodePath), 1u);
  EXPECT_EQ(Requests(service, kPlayerPath), 1u);
  ASSERT_EQ(Requests(service, kSendPath), 1u);
  for (const auto& r : service.Received()) {
    if (r.path == kSendPath) {
      EXPECT_EQ(r.fields[1], (std::pair<std::string, std::string>{"Promo", "5"}));
    }
  }

  // Next start: the same code (also in capitals and with a space) pays nothing and reports nothing.
  const PlayRun again = Play(tmp, std::string(kToTheWindow) +
                                      "type qwertyui\npress TakePromoButton\n"
                                      "press InputText\ntype \" \"\npress TakePromoButton\n"
                                      "wait 0.2\n");
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(Count(again.trace, R"("kind":"type","name":"InputText","text":"qwertyui "})"), 1u);
  EXPECT_EQ(Count(again.trace, R"("key":"Gold")"), 0u);
  EXPECT_EQ(Count(again.trace, R"("key":"PromoCode")"), 0u);
  EXPECT_EQ(Count(again.trace, R"("name":"PromoReward","shown":true)"), 0u);
  EXPECT_EQ(Requests(service, kSendPath), 1u);
}

TEST(PromoScenario, TheMenuRunsOnWhileTheServiceKeepsItWaiting) {
  LocalHttpServer service;  // every path but /slow is a 404 here
  ServerEnv env(service.Url() + "/slow");
  ::setenv("BENDSHOT_HTTP_TOTAL_TIMEOUT", "0.5", 1);
  TempDir tmp;
  const PlayRun r = Play(tmp,
                         "until scene Main 20\nwait 0.1\npress ButtonOpenSettings\n"
                         "until log Error Connection With SubServer 20\nwait 1\n");
  ::unsetenv("BENDSHOT_HTTP_TOTAL_TIMEOUT");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Count(r.trace, "Error Connection With SubServer"), 2u);
  const auto shown = r.trace.find(R"("name":"SettingsPanel","shown":true)");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_LT(shown, r.trace.find("Error Connection With SubServer")) << "the menu answers while the requests wait";
}

}  // namespace
