// The promo-code client against a local fake of the promo service: the menu's start calls, the
// redeem steps, the reward panel, the redeemed list and the report; and a service that is down,
// slow, or answers garbage.

#include <gtest/gtest.h>

#include "app/ServerLink.h"
#include "PromoFixture.h"
#include "support/LocalHttpServer.h"

namespace {

using promotest::CodeAnswer;
using promotest::PromoFixture;
using testing_support::LocalHttpServer;

constexpr const char* kPlayerPath = "/FR/PromoCodeTable/PromoCodePlayer.aspx";
constexpr const char* kSendPath = "/FR/PromoCodeTable/SetPromoPlayer.aspx";
constexpr const char* kCodePath = "/FR/PromoCodeTable/APIZorbel.aspx";

// A service with codes 5 "qwertyui", 6 "asdfghjk" and 7 "zxcvbnmq" (7 already redeemed by
// this player), campaign [gold 500, item skin3].
struct FakeService {
  LocalHttpServer server;
  FakeService() {
    server.Route(kCodePath, CodeAnswer({{5, "qwertyui"}, {6, "asdfghjk"}, {7, "zxcvbnmq"}}, promotest::kGoldAndSkin3));
    server.Route(kPlayerPath,
                 std::string(R"({"PlayerList":[{"Player":")") + promotest::kPlayer + R"(","PromoCode":"7"}]})");
    server.Route(kSendPath, "Sccessfull");
  }
  std::vector<testing_support::ReceivedRequest> To(const std::string& path) const {
    std::vector<testing_support::ReceivedRequest> out;
    for (const auto& r : server.Received())
      if (r.path == path) out.push_back(r);
    return out;
  }
};

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(PromoCode, TheMenuStartFetchesTheTablesWithTheFormsTheServiceExpects) {
  FakeService service;
  PromoFixture f(service.server.Url());
  f.MenuStartCalls();
  f.FramesUntilIdle();

  const auto player = service.To(kPlayerPath), codes = service.To(kCodePath);
  ASSERT_EQ(player.size(), 1u);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(player[0].fields, (Fields{{"PlayerName", promotest::kPlayer},
                                      {"Promo", ""},
                                      {"count", "100"},
                                      {"namegame", "Bendshot"},
                                      {"NameGame", "Bendshot"}}));
  EXPECT_EQ(codes[0].fields, (Fields{{"namegame", "Bendshot"}, {"NameGame", "Bendshot"}}));
  ASSERT_EQ(f.Setting().promoPass.pwPromoList.size(), 3u);
  EXPECT_EQ(f.Setting().promoPass.pwPromoList[0].Id, 5);
  EXPECT_EQ(f.Setting().promoCode.listPromo.size(), 2u);
  EXPECT_EQ(f.Setting().promoCodeScript.promoPass, f.Setting().promoPass);
  ASSERT_EQ(f.Setting().PromoPlayer.PlayerList.size(), 1u);
  EXPECT_EQ(f.Setting().PromoPlayer.PlayerList[0].PromoCode, "7");
  EXPECT_TRUE(f.Logged(R"({"PlayerList":[)")) << "the player handler logs the answer";
}

TEST(PromoCode, ACodeRedeemsOncePaysThroughTheEconomyAndIsReported) {
  FakeService service;
  PromoFixture f(service.server.Url());
  f.MenuStartCalls();
  f.FramesUntilIdle();
  f.OpenWindow();
  EXPECT_EQ(f.Message().text, PromoCodeUI::kInsertMessage);
  const int gold = f.Gold();

  f.Redeem("qwertyui");
  EXPECT_EQ(f.Gold(), gold + 500);
  EXPECT_TRUE(f.Player().IsOwned("skin3"));
  EXPECT_EQ(f.StoredPromoCode(), "_5");
  EXPECT_EQ(f.Player().promoCodeValue, "_5");
  EXPECT_EQ(GameManager::Scurity().Reading("Gold"), std::to_string(gold + 500)) << "paid to the store at once";
  // The panel: slot 0 the gold, slot 1 the skin, the rest hidden; the window stays as it was.
  PromoCodeRewardScript& panel = *f.promo.reward;
  EXPECT_TRUE(panel.gameObject().activeSelf());
  ASSERT_EQ(panel.listPromoItems.size(), 4u);
  EXPECT_TRUE(panel.listPromoItems[0]->gameObject().activeSelf());
  EXPECT_EQ(panel.listPromoItems[0]->Icon->sprite, "Gold");
  EXPECT_EQ(panel.listPromoItems[0]->ValueText->text, "500");
  EXPECT_TRUE(panel.listPromoItems[1]->gameObject().activeSelf());
  EXPECT_EQ(panel.listPromoItems[1]->Icon->sprite, "skin3");
  EXPECT_EQ(panel.listPromoItems[1]->ValueText->text, "1");
  EXPECT_FALSE(panel.listPromoItems[2]->gameObject().activeSelf());
  EXPECT_FALSE(panel.listPromoItems[3]->gameObject().activeSelf());
  EXPECT_TRUE(f.promo.window->gameObject().activeSelf());
  EXPECT_EQ(f.promo.window->inputText->text(), "qwertyui");
  EXPECT_EQ(f.Message().text, PromoCodeUI::kInsertMessage);

  // The report, and its status answer leaves the redemption list as the service sent it.
  const auto before = f.Setting().PromoPlayer;
  f.FramesUntilIdle();
  const auto sent = service.To(kSendPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields, (Fields{{"PlayerName", promotest::kPlayer},
                                    {"Promo", "5"},
                                    {"count", "0"},
                                    {"namegame", "Bendshot"},
                                    {"NameGame", "Bendshot"}}));
  EXPECT_EQ(f.Setting().PromoPlayer, before);

  // Once only on this device, whatever the service knows.
  panel.closeButton->Press();
  EXPECT_FALSE(panel.gameObject().activeSelf());
  f.Redeem("qwertyui");
  EXPECT_EQ(f.Message().text, PromoCodeUI::kRedeemedMessage);
  EXPECT_EQ(f.Message().color, PromoCodeUI::kRed);
  EXPECT_EQ(f.Gold(), gold + 500);
  EXPECT_FALSE(panel.gameObject().activeSelf());

  // Another code pays the same campaign again; the list grows.
  f.Redeem("asdfghjk");
  EXPECT_EQ(f.Gold(), gold + 1000);
  EXPECT_EQ(f.StoredPromoCode(), "_5_6");
  f.FramesUntilIdle();
  EXPECT_EQ(service.To(kSendPath).size(), 2u);

  // Closing the window only hides it.
  f.promo.window->closeButton->Press();
  EXPECT_FALSE(f.promo.window->gameObject().activeSelf());
}

TEST(PromoCode, CodesAreRefusedWithTheirMessages) {
  FakeService service;
  PromoFixture f(service.server.Url());
  f.MenuStartCalls();
  f.FramesUntilIdle();
  f.OpenWindow();
  struct Case {
    const char* typed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"QWERTYUI", PromoCodeUI::kInvalidMessage},   // another digest
      {"qwertyui ", PromoCodeUI::kInvalidMessage},  // no trimming
      {"", PromoCodeUI::kInvalidMessage},
      {"zxcvbnmq", PromoCodeUI::kRedeemedMessage},  // in the service's list for this player
  };
  const int gold = f.Gold();
  for (const Case& c : cases) {
    f.Redeem(c.typed);
    EXPECT_EQ(f.Message().text, c.message) << '"' << c.typed << '"';
    EXPECT_EQ(f.Message().color, PromoCodeUI::kRed) << c.typed;
  }
  EXPECT_EQ(f.Gold(), gold);
  EXPECT_EQ(f.StoredPromoCode(), "");
  EXPECT_FALSE(f.promo.reward->gameObject().activeSelf());
  f.FramesUntilIdle();
  EXPECT_TRUE(service.To(kSendPath).empty()) << "nothing reported";
}

TEST(PromoCode, BeforeTheAnswersArriveEveryCodeIsInvalid) {
  PromoFixture f;  // no service address: the calls do nothing
  f.MenuStartCalls();
  EXPECT_EQ(ServerLink::Http(f.world).InFlight(), 0u);
  f.OpenWindow();
  f.Redeem("qwertyui");
  EXPECT_EQ(f.Message().text, PromoCodeUI::kInvalidMessage);
}

// Redemption checks with the tables set directly, as the answers would leave them.
TEST(PromoCode, TheRedeemedListBlocksExactlyItsIds) {
  struct Case {
    std::string redeemed;
    int id;
    bool blocked;
  };
  const std::vector<Case> cases = {{"_5_15", 5, true}, {"_5_15", 15, true}, {"_5_15", 1, false}, {"_5_15", 51, false},
                                   {"", 5, false},     {"_12", 1, false},   {"_0", 0, true}};
  for (const Case& c : cases) {
    PromoFixture f;
    f.Setting().promoPass.pwPromoList.push_back({c.id, "", ScurityCore().GetHash("code")});
    f.Setting().promoCode.listPromo.push_back(
        {MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 10});
    f.Player().promoCodeValue = c.redeemed;
    f.OpenWindow();
    const int gold = f.Gold();
    f.Redeem("code");
    EXPECT_EQ(f.Message().text, c.blocked ? PromoCodeUI::kRedeemedMessage : PromoCodeUI::kInsertMessage)
        << c.redeemed << " " << c.id;
    EXPECT_EQ(f.Gold(), gold + (c.blocked ? 0 : 10)) << c.redeemed << " " << c.id;
    EXPECT_EQ(f.Player().promoCodeValue, c.blocked ? c.redeemed : c.redeemed + "_" + std::to_string(c.id));
  }
}

TEST(PromoCode, EntriesThatPayNothingLeaveTheirSlotHidden) {
  PromoFixture f;
  using Category = MetaData::Category;
  using TypeItem = MetaData::TypeItem;
  using VC = MetaData::VirtualCurrency;
  f.Setting().promoPass.pwPromoList.push_back({3, "", ScurityCore().GetHash("code")});
  f.Setting().promoCode.listPromo = {
      {Category::VirtualCurrency, VC::Blueprint, TypeItem::none, 7},  // no such payout: a gap
      {Category::VirtualCurrency, VC::Gold, TypeItem::none, 100},
      {Category::VirtualCurrency, VC::Gold, TypeItem::none, -400},     // would take gold: refused
      {Category::None, VC::None, TypeItem::ball2, 0},                  // None counts as an item
      {Category::VirtualItem, VC::None, static_cast<TypeItem>(1), 0},  // names no item
  };
  f.OpenWindow();
  const int gold = f.Gold();
  f.Redeem("code");
  const auto& slots = f.promo.reward->listPromoItems;
  EXPECT_FALSE(slots[0]->gameObject().activeSelf());
  EXPECT_TRUE(slots[1]->gameObject().activeSelf());
  EXPECT_EQ(slots[1]->ValueText->text, "100");
  EXPECT_FALSE(slots[2]->gameObject().activeSelf());
  EXPECT_TRUE(slots[3]->gameObject().activeSelf());
  EXPECT_EQ(slots[3]->Icon->sprite, "ball2") << "a ball shows its own picture";
  EXPECT_EQ(f.Gold(), gold + 100);
  EXPECT_TRUE(f.Player().IsOwned("ball2"));
  EXPECT_EQ(f.StoredPromoCode(), "_3");
}

// The service down, slow past the timeout, or answering garbage, 10 MB or an error: frames go
// on, the log says so, and nothing the game holds changes.
TEST(PromoCode, AServiceThatFailsChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(LocalHttpServer&)> routes;
    std::vector<std::string> logged;
    int minFrames = 1;  // a client that blocked would get through the wait in one frame
  };
  const std::vector<Case> cases = {
      {"down", nullptr, {"Error Connection With SubServer"}},
      {"slow", [](LocalHttpServer&) {}, {"Error Connection With SubServer"}, 20},
      // Each handler writes the answer to the log before it reads it.
      {"garbage",
       [](LocalHttpServer& s) {
         s.Route(kPlayerPath, "<html>oops</html>");
         s.Route(kCodePath, "{\"promoPass\":[1,2");
       },
       {"<html>oops</html>", "{\"promoPass\":[1,2", "redemption list ignored", "code table ignored"}},
      {"wrong shapes",
       [](LocalHttpServer& s) {
         s.Route(kPlayerPath, R"({"PlayerList":{"Player":"x"}})");
         s.Route(kCodePath, R"({"promoPass":{"pwPromoList":[{"Id":"5","Hash":7}]}})");
       },
       {"redemption list ignored", "code table ignored"}},
      {"10 MB",
       [](LocalHttpServer& s) {
         s.Route(kPlayerPath, std::string(10 << 20, '{'));
         s.Route(kCodePath, std::string(10 << 20, '['));
       },
       {"Error Connection With SubServer", "answer larger than"}},
      {"error status",
       [](LocalHttpServer& s) {
         s.Route(kPlayerPath, "boom", 500);
         s.Route(kCodePath, "boom", 503);
       },
       {"Error Connection With SubServer", "boom"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LocalHttpServer> server = std::make_unique<LocalHttpServer>();
    const std::string base = server->Url();
    if (c.routes)
      c.routes(*server);
    else
      server.reset();  // nobody at that port any more
    PromoFixture f(base);
    if (std::string(c.name) == "slow") {  // the route that never answers
      f.Setting().URLPromo = server->Url("/slow");
      f.Setting().URLPromoCode = server->Url("/slow");
    }
    // What an earlier answer left stays.
    f.Setting().PromoPlayer.PlayerList.push_back({"earlier", "1"});
    const auto before = f.Setting();
    const int gold = f.Gold();
    f.MenuStartCalls();
    // The posts are started and left to later frames: a client that waited for its answer
    // here would hold the frame for as long as the service took.
    EXPECT_EQ(ServerLink::Http(f.world).InFlight(), 2u) << c.name;
    const int frames = f.FramesUntilIdle();
    EXPECT_EQ(ServerLink::Http(f.world).InFlight(), 0u) << c.name;
    EXPECT_GE(frames, c.minFrames) << c.name << ": frames go on while the service keeps the game waiting";
    for (const std::string& line : c.logged) EXPECT_TRUE(f.Logged(line)) << c.name << ": " << line;
    // The game handles all of these: warnings, never an error line (the bot counts those).
    for (const auto& line : engine::Log::Captured())
      EXPECT_NE(line.level, engine::LogLevel::Error) << c.name << ": " << line.text;
    EXPECT_EQ(f.Setting().PromoPlayer, before.PromoPlayer) << c.name;
    EXPECT_EQ(f.Setting().promoPass, before.promoPass) << c.name;
    EXPECT_EQ(f.Setting().promoCode, before.promoCode) << c.name;
    EXPECT_EQ(f.Setting().promoCodeScript, before.promoCodeScript) << c.name;
    EXPECT_EQ(f.Gold(), gold) << c.name;
  }
}

}  // namespace
