// bendshot-tools profile: runs start-up's profile load against a store and prints the profile.

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "Tool.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "platform/DataDir.h"
#include "platform/PrefsStore.h"
#include "platform/ServiceKits.h"
#include "platform/World.h"

namespace {

nlohmann::ordered_json ProfileJson(const MinePlayer& p, const GameManager& m) {
  nlohmann::ordered_json owned = nlohmann::ordered_json::array();
  for (const auto& i : p.Items) owned.push_back(i.ItemID);
  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  for (const auto& b : p.blueprint) pieces.push_back(b.BlueprintId);
  return {
      {"name", p.NamePlayer},
      {"gold", p.Gold},
      {"point", p.Point},
      {"items", owned},
      {"pieces", pieces},
      {"character", p.CurrantPlayer ? p.CurrantPlayer->ItemID : ""},
      {"ball", p.CurrantShield ? p.CurrantShield->ItemID : ""},
      {"redeemed", p.promoCodeValue},
      {"counters",
       {{"CountMission", m.CountMission},
        {"CountPlayGame", m.CountPlayGame},
        {"CounterContinue", m.CounterContinue},
        {"CurrentScore", p.CurrentScore},
        {"BestScore", p.BestScore}}},
  };
}

const tools::Registration registration{
    "profile", "Runs the profile load against a store, as start-up does (it may write what start-up writes), and prints the profile as JSON",
    [](CLI::App& cmd) {
      auto dataDir = std::make_shared<std::string>();
      cmd.add_option("--data-dir", *dataDir, "The game's data folder (default: the player's)");
      return [dataDir]() {
        const auto folder = engine::DataDir::Resolve(dataDir->empty() ? std::nullopt : std::optional<std::filesystem::path>(*dataDir));
        auto store = engine::PrefsStore::Open(folder);
        engine::PrefsStore::SetCurrent(store.get());
        engine::ServiceKits kits(store->IsPersistent() ? folder : std::filesystem::path());
        engine::ServiceKits::SetCurrent(&kits);
        int code = 0;
        {
          engine::World world;
          content::CreateApplicationObjects(world);
          InitializeDataScript::instance->IAP = VandrelCore::ReadIAP();
          if (!InitializeDataScript::instance->IAP) std::cerr << "profile: the packaged catalog failed its check\n";
          GameManager::instance->GetUserData();
          if (GameManager::Player)
            std::cout << ProfileJson(*GameManager::Player, *GameManager::instance).dump(2) << '\n';
          else
            code = 1;
        }
        GameManager::Player.reset();
        engine::ServiceKits::SetCurrent(nullptr);
        engine::PrefsStore::SetCurrent(nullptr);
        return code;
      };
    }};

}  // namespace
