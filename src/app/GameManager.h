#pragma once
// The application manager (not the level's GameManger): owns the secure store, the loaded
// profile, the guest identity, a few stored counters and the promo service addresses.

#include <memory>
#include <string>

#include "core/MetaData.h"
#include "platform/CallbackList.h"
#include "platform/Component.h"

class ImageContainer;
class MinePlayer;
class ScurityCore;

class GameManager : public engine::Component {
 public:
  // A callback without arguments, held in multicast lists (economy changes, dialog answers,
  // reward handlers).
  using Callback = engine::CallbackList<>;

  static GameManager* instance;
  static ScurityCore& Scurity();                // the one secure store object
  static std::unique_ptr<MinePlayer> Player;    // null until the profile load

  int CountMission = 0;
  int CountPlayGame = 0;
  int CounterContinue = 0;
  MetaData::ScurityType TypeScurity = MetaData::ScurityType::None;
  ::ImageContainer* ImageContainer = nullptr;  // item pictures, a scene reference
  std::string gustid;
  std::string hash;

  void GetUserData();
  void GetContinue();
  void IncreaseContinue();
  void UpdateSaveandLoad(const std::string& name, const std::string& value);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // Whenever the menu has loaded, the loading screen goes: it would cover the menu otherwise.
  void OnSceneLoaded(const std::string& sceneName);
  engine::CallbackToken sceneLoadedToken_;
};
