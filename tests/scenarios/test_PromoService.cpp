// The headless game against the real promo service (in this process, on a free loopback port,
// SQLite in a temporary folder): a code typed in the menu's promo window pays the campaign once,
// the service records the redemption, and what the player sees at each step is checked on the
// game's own objects.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/HeadlessDriver.h"
#include "RunBendshot.h"
#include "driver/Script.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/Scenes.h"
#include "core/ImageContainer.h"
#include "menu/PromoCodeUI.h"
#include "persistence/ScurityCore.h"
#include "system/Base64.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "system/Log.h"
#include "support/TempDir.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "promo/PromoCodes.h"
#include "promo/PromoServer.h"
#include "promo/PromoStore.h"

namespace {

using testing_support::TempDir;

constexpr const char* kGame = "Bendshot";  // the product name the game sends

struct ServerEnv {
  explicit ServerEnv(const std::string& url) { ::setenv("BENDSHOT_SERVER_URL", url.c_str(), 1); }
  ~ServerEnv() { ::unsetenv("BENDSHOT_SERVER_URL"); }
};

// The real service with a campaign [gold 500, item skin3] and 100 codes: 99 of the usual
// length and, last, one as long as the service makes them.
struct Service {
  TempDir dir;
  std::unique_ptr<promo::PromoStore> store =
      promo::OpenPromoStore(promo::StoreLocation{(dir / "promo.sqlite3").string(), ""});
  std::vector<std::string> codes;
  std::unique_ptr<promo::PromoServer> server;

  Service() {
    codes = promo::NewPromoCodes(99);
    codes.push_back(promo::NewPromoCodes(1, promo::kMaxCodeLength).front());
    std::vector<std::string> digests;
    for (const auto& c : codes) digests.push_back(promo::PromoCodeDigest(c));
    const std::vector<int32_t> ids = store->AddCodes(kGame, digests);
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 99);
    promo::Campaign campaign;
    campaign.keyDigest = promo::PromoCodeDigest("spring");
    campaign.dateTime = promo::UtcNow();
    campaign.rewards = {
        {MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 500},
        {MetaData::Category::VirtualItem, MetaData::VirtualCurrency::None, MetaData::TypeItem::skin3, 1}};
    store->SetCampaign(kGame, campaign);
    server = std::make_unique<promo::PromoServer>(*store, promo::PromoServer::Options{});
    server->Start();
  }
  ~Service() { server->Stop(); }
};

// One start of the game on a data folder, driven by script lines, looked at in between.
struct Game {
  std::unique_ptr<driver::HeadlessDriver> driver;
  explicit Game(const TempDir& tmp) {
    driver::DriverOptions o;
    o.dataDir = tmp / "data";
    o.tracePath = tmp / "trace.jsonl";
    o.registerScenes = content::RegisterScenes;
    o.createApplication = [](engine::World& w) { content::CreateApplicationObjects(w); };
    driver = std::make_unique<driver::HeadlessDriver>(std::move(o));
    EXPECT_EQ(driver->Prepare(), driver::kExitOk);
  }
  // Runs until both of the menu's promo answers have come (in either order), then opens the
  // window and focuses the field.
  void ToTheWindow() {
    bool table = false, redemptions = false;
    engine::CallbackToken token = engine::Log::Listeners().Add([&](const engine::LogLine& line) {
      table = table || line.text.find("\"promoPass\"") != std::string::npos;
      redemptions = redemptions || line.text.find("\"PlayerList\"") != std::string::npos;
    });
    Run("until scene Main 20\n");
    for (int i = 0; i < 20 * 60 && !(table && redemptions); ++i) world().Frame();
    engine::Log::Listeners().Remove(token);
    ASSERT_TRUE(table && redemptions) << "the menu got the code table and the player's redemptions";
    Run("press PromoCodeButton\npress InputText\n");
  }
  void Run(const std::string& lines) {
    ASSERT_EQ(driver->RunScript(driver::ParseScript(lines)), driver::kExitOk) << lines;
  }
  engine::World& world() { return driver->world(); }
  std::string Message() {
    engine::GameObject* o = world().FindAny("ContantText");
    return o ? o->GetComponent<engine::Text>()->text : "(no message line)";
  }
  // The script has no key to erase with; the player would press backspace.
  void ClearField() { world().FindAny("InputText")->GetComponent<engine::InputField>()->SetText(""); }
  bool Shown(const std::string& name) {
    engine::GameObject* o = world().FindAny(name);
    return o && o->activeInHierarchy();
  }
  std::string Slot(int i, const char* part) {
    engine::GameObject* o = world().FindAny(part + std::to_string(i));
    if (!o) return "(missing)";
    if (auto* t = o->GetComponent<engine::Text>()) return t->text;
    return o->GetComponent<engine::Image>()->sprite;
  }
};

std::string Stored(const std::string& text) { return "\"" + engine::Base64Encode(std::string_view(text)) + "\""; }

TEST(PromoService, ACodeRedeemedInTheMenuPaysOnceAndTheServiceRecordsIt) {
  Service service;
  ServerEnv env(service.server->Url());
  TempDir tmp;
  const std::string& code = service.codes[7];
  ASSERT_EQ(code.size(), 16u);
  std::string player;
  {
    Game game(tmp);
    game.ToTheWindow();
    ASSERT_TRUE(GameManager::Player);
    player = GameManager::Player->NamePlayer;
    const int gold = GameManager::Player->Gold;
    EXPECT_FALSE(GameManager::Player->IsOwned("skin3"));

    game.Run("type " + code + "\npress TakePromoButton\nuntil log Sccessfull 20\n");
    EXPECT_EQ(GameManager::Player->Gold, gold + 500);
    EXPECT_TRUE(GameManager::Player->IsOwned("skin3"));
    EXPECT_EQ(GameManager::Player->promoCodeValue, "_7");
    EXPECT_TRUE(game.Shown("PromoReward"));
    EXPECT_TRUE(game.Shown("ListPromoItems0"));
    EXPECT_TRUE(game.Shown("ListPromoItems1"));
    EXPECT_FALSE(game.Shown("ListPromoItems2"));
    EXPECT_EQ(game.Slot(0, "ValueText"), "500");
    EXPECT_EQ(game.Slot(0, "Icon"), GameManager::instance->ImageContainer->Gold);
    EXPECT_EQ(game.Slot(1, "ValueText"), "1");
    EXPECT_EQ(game.Slot(1, "Icon"), GameManager::instance->ImageContainer->RetrunSkinSprite("skin3"));
    EXPECT_EQ(game.Message(), PromoCodeUI::kInsertMessage);

    // Again in the same start: the device's own list refuses it.
    game.Run("press PromoRewardCloseButton\npress TakePromoButton\nwait 0.2\n");
    EXPECT_EQ(game.Message(), PromoCodeUI::kRedeemedMessage);
    EXPECT_FALSE(game.Shown("PromoReward"));
    EXPECT_EQ(GameManager::Player->Gold, gold + 500);
  }
  const std::vector<promo::Redemption> recorded = service.store->Redemptions(kGame, std::nullopt, std::nullopt);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].player, player);
  EXPECT_EQ(recorded[0].codeId, 7);
  EXPECT_NE(scenario::ReadFile(tmp / "trace.jsonl").find(R"("key":"PromoCode","value":)" + Stored("_7")),
            std::string::npos)
      << "the redeemed list is stored";

  // The next start, with the device's list forgotten: the service's list refuses the code.
  // Mistyped codes are invalid; another code, as long as the service makes them, pays again.
  {
    Game game(tmp);
    game.ToTheWindow();
    const int gold = GameManager::Player->Gold;
    GameManager::Player->promoCodeValue.clear();
    game.Run("type " + code + "\npress TakePromoButton\n");
    EXPECT_EQ(game.Message(), PromoCodeUI::kRedeemedMessage);

    std::string upper = code;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
      const char* what;
      std::string typed;
    } mistyped[] = {{"in capitals", upper}, {"with a trailing space", "\"" + code + " \""}};
    for (const auto& m : mistyped) {
      game.ClearField();
      game.Run("type " + m.typed + "\npress TakePromoButton\n");
      EXPECT_EQ(game.Message(), PromoCodeUI::kInvalidMessage) << m.what;
    }
    EXPECT_EQ(GameManager::Player->Gold, gold);

    const std::string& longest = service.codes.back();
    ASSERT_EQ(longest.size(), promo::kMaxCodeLength);
    game.ClearField();
    game.Run("type " + longest + "\npress TakePromoButton\nuntil log Sccessfull 20\n");
    EXPECT_EQ(game.Message(), PromoCodeUI::kInsertMessage);
    EXPECT_EQ(GameManager::Player->Gold, gold + 500);
    EXPECT_EQ(GameManager::Player->promoCodeValue, "_99");
  }
  EXPECT_EQ(service.store->Redemptions(kGame, player, std::nullopt).size(), 2u);
}

}  // namespace
