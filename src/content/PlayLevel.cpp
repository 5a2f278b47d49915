#include "content/PlayLevel.h"

#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "content/GameContent.h"
#include "core/MetaData.h"
#include "core/VandrelCore.h"
#include "level/LevelHolder.h"
#include "menu/MainMenuManger.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

namespace content {

std::string PlayLevel(engine::World& world, int level) {
  if (level < 0) return "level " + std::to_string(level) + " does not exist (levels count from 0)";
  const GameContent* content = nullptr;
  try {
    content = &GameContent::Shared();
  } catch (const AssetError& e) {
    world.ReportDataDamaged(e.what());
    return std::string("the game's data is damaged: ") + e.what();
  }
  if (!InitializeDataScript::instance || !GameManager::instance || !LevelHolder::instance)
    return "the application objects are missing";

  // As start-up: a game without its catalog does not start (the log names the file).
  InitializeDataScript::instance->IAP = VandrelCore::ReadIAP();
  if (!InitializeDataScript::instance->IAP) {
    world.ReportDataDamaged("its catalog failed its check (see the log)");
    return "the game's data is damaged: its catalog failed its check (see the log)";
  }
  GameManager::instance->GetUserData();

  auto& store = engine::PrefsStore::Current();
  const LevelBuilder builder = content->MakeLevelBuilder();
  // A fresh store gets what the menu's first run writes, so a later start of the menu finds
  // its defaults (and the same generated levels) in place.
  if (!store.HasKey(std::string(MetaData::Strings::Keys::FirstTime))) MainMenuManger::WriteFirstRunDefaults(builder);

  // The level manager reads the level to play from the store, as after the menu.
  store.SetInt(std::string(MetaData::Strings::Keys::CurrentLevel), level);
  builder.Build(level, *LevelHolder::instance);
  world.LoadScene(std::string(MetaData::Strings::Scenes::InGame));
  return {};
}

}  // namespace content
