#pragma once
// The application manager (not the level's GameManger): owns the secure store, the loaded
// profile, the guest identity, a few stored counters and the promo service addresses.

#include <memory>
#include <string>

#include "core/MetaData.h"
#include "system/CallbackList.h"
#include "engine/Component.h"
#include "system/HttpClient.h"

class ImageContainer;
class MinePlayer;
class ScurityCore;

class GameManager : public engine::Component {
 public:
  // A callback without arguments, held in multicast lists (economy changes, dialog answers,
  // reward handlers).
  using Callback = engine::CallbackList<>;

  static GameManager* instance;
  static ScurityCore& Scurity();              // the one secure store object
  static std::unique_ptr<MinePlayer> Player;  // null until the profile load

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

  // The promo service. Each post runs as its own request sequence on this (surviving) object;
  // the answers land in InitializeDataScript's settings. An empty address does nothing.
  using AnswerHandler = void (GameManager::*)(const engine::HttpRequest& request);
  // The player's redemptions (Count 100, Promo empty) or the report of one (Count 0, Promo the id).
  void ConnectWithSubServer(const std::string& url, const std::string& Promo, int Count);
  // The code table and the campaign.
  void ConnectWithSubServer(const std::string& url);
  engine::Sequence SubServer(std::string url, engine::HttpForm form, AnswerHandler handler);
  // The player handler and the code handler.
  void PromoPlayerAnswer(const engine::HttpRequest& request);
  void PromoCodeAnswer(const engine::HttpRequest& request);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // Whenever the menu has loaded, the loading screen goes: it would cover the menu otherwise.
  void OnSceneLoaded(const std::string& sceneName);
  engine::CallbackToken sceneLoadedToken_;
};
