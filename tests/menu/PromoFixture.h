/*
 * Sets up the promo-code feature in one constructor and offers helpers that drive it as a player
 * would. The store becomes current first, followed by the network link, the application objects,
 * the player and the service URLs; the windows and the log capture come last. A test can then send
 * the start calls, run frames until no request is in flight, open the window, redeem a code and
 * look at the message, gold, stored code or log. CodeAnswer composes the JSON reply a fake service
 * can give. The player and the current store are static, so only one fixture may exist at a time.
 */
#pragma once
// The application objects of a running game (real catalog, fresh in-memory store, a guest
// profile) with the promo window and reward panel on a canvas, pointed at a local fake promo
// service.

#include <chrono>
#include <memory>
#include <string>

#include "app/ServerLink.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "content/PromoWindows.h"
#include "core/ImageContainer.h"
#include "core/MetaData.h"
#include "menu/PromoCodeRewardScript.h"
#include "menu/PromoCodeUI.h"
#include "persistence/ScurityCore.h"
#include "engine/Canvas.h"
#include "system/HttpClient.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace promotest {

inline constexpr const char* kPlayer = "Guest_1a2b3";

// The raw pointers refer to components that belong to the world, so they are valid only as long as
// the fixture lives.
struct PromoFixture {
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  GameManager* manager = nullptr;
  EconomyScript* economy = nullptr;
  InitializeDataScript* data = nullptr;
  content::PromoWindows promo;

  explicit PromoFixture(const std::string& serviceBase = "") {
    engine::PrefsStore::SetCurrent(store.get());
    ScurityCore::Installation::ResetForTests();
    engine::HttpClient::Options http;
    http.connectTimeout = std::chrono::milliseconds(1000);
    http.totalTimeout = std::chrono::milliseconds(400);
    ServerLink::Use(world, std::make_unique<engine::HttpClient>(http));
    world.SetNetworkWait(0.002);
    world.Build([&] {
      engine::GameObject* app = world.CreateObject("GameManager");
      data = app->AddComponent<InitializeDataScript>();
      manager = app->AddComponent<GameManager>();
      manager->TypeScurity = MetaData::ScurityType::DES3;
      economy = app->AddComponent<EconomyScript>();
      auto* pictures = app->AddComponent<ImageContainer>();
      ImageContainer::FillWithItemPictures(*pictures);
      manager->ImageContainer = pictures;
    });
    data->IAP = VandrelCore::ReadIAP();
    // Gold() reads the balance from this static player, so the player has to exist before GiveGold
    // runs.
    GameManager::Player = std::make_unique<MinePlayer>();
    GameManager::Player->NamePlayer = kPlayer;
    economy->GiveGold(1000, true);
    // With an empty base the URLs keep the values the data object already has. The paths begin
    // with a slash, so the base must end without one.
    if (!serviceBase.empty()) {
      data->SettingGame.URLPromo = serviceBase + "/FR/PromoCodeTable/PromoCodePlayer.aspx";
      data->SettingGame.URLPromoSend = serviceBase + "/FR/PromoCodeTable/SetPromoPlayer.aspx";
      data->SettingGame.URLPromoCode = serviceBase + "/FR/PromoCodeTable/APIZorbel.aspx";
    }
    engine::GameObject* canvas = world.CreateObject("MainCanvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>();
    promo = content::BuildPromoWindows(world, canvas->transform());
    // Capture is cleared after everything is built, so Logged does not find messages from the
    // setup.
    engine::Log::SetCapture(true);
    engine::Log::ClearCapture();
  }
  // This body runs before the members are destroyed, so the player and the current store are
  // cleared while the world still exists, and neither carries over to the next test.
  ~PromoFixture() {
    engine::Log::SetCapture(false);
    GameManager::Player.reset();
    engine::PrefsStore::SetCurrent(nullptr);
  }

  InitializeDataScript::Setting& Setting() { return data->SettingGame; }
  MinePlayer& Player() { return *GameManager::Player; }
  int Gold() { return Player().Gold; }
  // Reads through the game's own Scurity object, not straight from the store, so a test sees the
  // value the game would get back.
  std::string StoredPromoCode() { return GameManager::Scurity().Reading("PromoCode"); }

  // The menu's calls at start while the code table is empty.
  void MenuStartCalls() {
    manager->ConnectWithSubServer(Setting().URLPromo, "", 100);
    manager->ConnectWithSubServer(Setting().URLPromoCode);
  }

  // Frames until `done`, at most ten real seconds; returns the frames run.
  template <class Done>
  int FramesUntil(Done done) {
    // The condition is tested before each frame, so the result is 0 when it already holds.
    // Reaching the limit also just returns the count, so callers must check the condition again
    // afterwards.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int frames = 0;
    while (!done() && std::chrono::steady_clock::now() < limit) {
      world.Frame();
      ++frames;
    }
    return frames;
  }
  // Returns at once when no request has been sent, so start the requests first.
  int FramesUntilIdle() {
    return FramesUntil([&] { return ServerLink::Http(world).InFlight() == 0; });
  }

  bool Logged(const std::string& text) {
    for (const auto& line : engine::Log::Captured())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }

  void OpenWindow() {
    promo.window->gameObject().SetActive(true);
    world.Frame();  // its first showing
  }
  void TypeCode(const std::string& code) {
    engine::InputField* field = promo.window->inputText.Get();
    // Emptying the field first keeps a second code from being added to the previous one.
    field->SetText("");
    field->Focus();
    field->Type(code);
  }
  // No frame is run here, so a test that needs the service's answer has to run frames afterwards.
  void Redeem(const std::string& code) {
    TypeCode(code);
    promo.window->takePromoButton->Press();
  }
  const engine::Text& Message() { return *promo.window->contantText; }
};

// A code table answer in the service's shape: ids with empty codes and the digests of `codes`.
inline std::string CodeAnswer(const std::vector<std::pair<int, std::string>>& codes, const std::string& rewards) {
  // Each code appears only as its digest, made with the game's own ScurityCore. A comma goes
  // before each entry but the first: ids 7 and 8 give two objects with one comma between them, and
  // no codes give an empty list.
  std::string list;
  for (const auto& [id, code] : codes) {
    if (!list.empty()) list += ",";
    list += R"({"Id":)" + std::to_string(id) + R"(,"Pass":"","Hash":")" + ScurityCore().GetHash(code) + R"("})";
  }
  // `rewards` is pasted unchanged between the brackets of listPromo, so it must be empty or JSON
  // objects separated by commas, without brackets of its own.
  return R"({"promoPass":{"pwPromoList":[)" + list +
         R"(]},"promoCode":{"promoCodeKey":"k","dateTime":"2024-05-01","listPromo":[)" + rewards + "]}}";
}

// Campaign entries: gold 500 and item skin3.
inline const char* kGoldAndSkin3 = R"({"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1})";

}  // namespace promotest
