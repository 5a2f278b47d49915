/*
 * Sets up the application's objects for a test and clears the process-wide state they use, namely
 * the current preference store and GameManager::Player. The constructor installs the store before
 * it builds the world, and adds the catalog last. FreshProfile() installs a new player, and
 * Player() needs one to exist. Plain() and Stored() look at the same key from two sides, through
 * GameManager::Scurity() and straight from the store.
 */
#pragma once
// The application-wide objects over a fresh in-memory store and a small catalog: a character and
// a ball as defaults, a second character for gold, and a ball made of three blueprint pieces.

#include <memory>

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "persistence/ScurityCore.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

namespace apptest {

inline VandrelCore::VirtualItem Item(MetaData::TypeItem type,
                                     MetaData::VirtualCurrency vc = MetaData::VirtualCurrency::Gold) {
  VandrelCore::VirtualItem i;
  // The result of ToName is dereferenced unchecked, so `type` must be one that has a name.
  i.ItemID = std::string(*MetaData::ToName(type));
  i.DisplayName = i.ItemID;
  i.Type = type;
  i.VC = vc;
  // Decided by the name alone: whatever lacks "skin" in it counts as a ball.
  i.Item = i.ItemID.find("skin") != std::string::npos ? MetaData::VirtualItem::Skin : MetaData::VirtualItem::Ball;
  return i;
}

inline VandrelCore::VandrelIAPManagerRun SmallCatalog() {
  using T = MetaData::TypeItem;
  VandrelCore::VandrelIAPManagerRun run;
  run.VI.push_back(Item(T::skin1));
  run.VI.push_back(Item(T::ball1));
  run.VI.push_back(Item(T::skin5));
  auto bp = Item(T::ball7, MetaData::VirtualCurrency::Blueprint);
  for (int k = 1; k <= 3; ++k) {
    VandrelCore::Blueprint piece;
    piece.Id = k;
    piece.BlueprintId = "ball7_piece" + std::to_string(k);
    bp.Blueprint.push_back(piece);
  }
  // Equal to the number of pieces pushed above, so change the two together.
  bp.Currency = 3;
  run.VI.push_back(bp);
  return run;
}

struct AppFixture {
  // Declared before `world` and so destroyed after it: the store outlives the objects built over
  // it.
  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  GameManager* manager = nullptr;
  EconomyScript* economy = nullptr;
  InitializeDataScript* data = nullptr;

  explicit AppFixture(bool withCatalog = true, MetaData::ScurityType mode = MetaData::ScurityType::DES3) {
    engine::PrefsStore::SetCurrent(store.get());
    ScurityCore::Installation::ResetForTests();
    // The component pointers are set inside this callback, so `data` can be used only once Build
    // has run it.
    world.Build([&] {
      engine::GameObject* app = world.CreateObject("GameManager");
      data = app->AddComponent<InitializeDataScript>();
      manager = app->AddComponent<GameManager>();
      economy = app->AddComponent<EconomyScript>();
      manager->TypeScurity = mode;
    });
    if (withCatalog) data->IAP = SmallCatalog();
  }
  ~AppFixture() {
    // Player is static and would carry over into the next test. It goes while the store is still
    // the current one.
    GameManager::Player.reset();
    engine::PrefsStore::SetCurrent(nullptr);
  }
  void FreshProfile() { GameManager::Player = std::make_unique<MinePlayer>(); }
  MinePlayer& Player() { return *GameManager::Player; }
  std::string Plain(std::string_view key) { return GameManager::Scurity().Reading(std::string(key)); }
  std::string Stored(std::string_view key) { return store->GetString(std::string(key)); }
};

}  // namespace apptest
