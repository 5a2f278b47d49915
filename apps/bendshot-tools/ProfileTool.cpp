// bendshot-tools profile: runs start-up's profile load against a copy of a store in memory and
// prints the profile. Nothing in the data folder is moved, changed or created: what the load
// writes (defaults, the guest name) stays in the copy.

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "Tool.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "system/Application.h"
#include "system/DataDir.h"
#include "system/PrefsStore.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"

namespace {

// Picks a preference store, either a copy read from the file or an empty one in memory, and
// installs it and a kits object as the current ones. A World is then filled with the application's
// objects, GetUserData loads the profile into GameManager::Player, and ProfileJson turns that and
// the manager's counters into JSON. The JSON goes to standard output and notices to standard
// error, so the output can be piped. The current store and kits belong to the runner, so they are
// set before the world exists and cleared after it is gone.
nlohmann::ordered_json ProfileJson(const MinePlayer& p, const GameManager& m) {
  nlohmann::ordered_json owned = nlohmann::ordered_json::array();
  for (const auto& i : p.Items) owned.push_back(i.ItemID);
  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  for (const auto& b : p.blueprint) pieces.push_back(b.BlueprintId);
  // ordered_json prints the keys in the order written here. A null character or ball pointer gives
  // an empty string, so both keys are present either way.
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
    "profile",
    "Runs the profile load against a store, as start-up does but in memory (the store is only read), and prints the "
    "profile as JSON",
    [](CLI::App& cmd) {
      // Held by shared pointer because CLI11 writes to the string during parsing, after this
      // set-up function has returned; the runner's copy keeps it alive.
      auto dataDir = std::make_shared<std::string>();
      cmd.add_option("--data-dir", *dataDir, "The game's data folder (default: the player's)");
      return [dataDir]() {
        const auto folder =
            engine::DataDir::Resolve(dataDir->empty() ? std::nullopt : std::optional<std::filesystem::path>(*dataDir));
        const std::filesystem::path file = folder / engine::PrefsStore::kFileName;
        std::unique_ptr<engine::PrefsStore> store;
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link still counts as a store and
        // goes to ReadCopy instead of passing for a fresh profile.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
          std::string error;
          store = engine::PrefsStore::ReadCopy(file, error);
          if (!store) {
            std::cerr << "profile: cannot read the preference store " << file.string() << ": " << error << '\n';
            return 1;
          }
        } else {
          std::cerr << "profile: no preference store at " << file.string() << "; showing a fresh profile\n";
          store = engine::PrefsStore::OpenInMemory();
        }
        // Only the raw pointer is handed over; the local unique_ptr stays the owner and has to
        // outlive all use of the current store.
        engine::PrefsStore::SetCurrent(store.get());
        engine::Application::SetDataDir({});                // no device-id file is made for a missing identity
        engine::ServiceKits kits{std::filesystem::path()};  // analytics events are not recorded
        engine::ServiceKits::SetCurrent(&kits);
        // This block ends the world's life before the player, kits and store are taken down below.
        int code = 0;
        {
          engine::World world;
          content::CreateApplicationObjects(world);
          InitializeDataScript::instance->IAP = VandrelCore::ReadIAP();
          // A missing catalog is only a warning: the load still runs and can still print a
          // profile.
          if (!InitializeDataScript::instance->IAP) std::cerr << "profile: the packaged catalog failed its check\n";
          GameManager::instance->GetUserData();
          if (GameManager::Player)
            std::cout << ProfileJson(*GameManager::Player, *GameManager::instance).dump(2) << '\n';
          else
            code = 1;
        }
        // Player is static and would otherwise outlast this run, so it is released while the kits
        // and store are still installed.
        GameManager::Player.reset();
        engine::ServiceKits::SetCurrent(nullptr);
        engine::PrefsStore::SetCurrent(nullptr);
        return code;
      };
    }};

}  // namespace
