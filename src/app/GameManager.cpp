#include "app/GameManager.h"

#include <functional>

#include "app/DecimalText.h"
#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "app/MinePlayer.h"
#include "core/VandrelCore.h"
#include "persistence/ScurityCore.h"
#include "platform/Log.h"
#include "platform/GameObject.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "services/VandrelAnalyticsHelper.h"

namespace {

using Keys = MetaData::Strings::ScurityKeys;
using SupServer = MetaData::ConstVariable::SupServer;

// The profile load goes on past a failing step: the step's field keeps its fresh-install value
// and its stored text stays as it is, so a damaged save never stops start-up.
void Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error in update data player (") + e.what() + ")");
  }
}

// Reads a stored counter, or stores "0" when it is missing.
int CounterOrZero(std::string_view key) {
  ScurityCore& s = GameManager::Scurity();
  const std::string k(key);
  if (s.Checking(k, true)) return ParseDecimal(s.Reading(k));
  s.Writing(k, "0");
  return 0;
}

}  // namespace

GameManager* GameManager::instance = nullptr;
std::unique_ptr<MinePlayer> GameManager::Player;

ScurityCore& GameManager::Scurity() {
  static ScurityCore scurity;
  return scurity;
}

void GameManager::Awake() {
  instance = this;
  ScurityCore::SetModeProvider([]() -> std::optional<MetaData::ScurityType> {
    if (!GameManager::instance) return std::nullopt;
    return GameManager::instance->TypeScurity;
  });
}

void GameManager::Start() {
  sceneLoadedToken_ = world().sceneLoaded().Add([this](const std::string& name) { OnSceneLoaded(name); });
}

void GameManager::OnDestroy() {
  world().sceneLoaded().Remove(sceneLoadedToken_);
  if (instance == this) instance = nullptr;
}

void GameManager::OnSceneLoaded(const std::string& sceneName) {
  if (sceneName != MetaData::Strings::Scenes::Main) return;
  if (InitializerManager* init = InitializerManager::instance; init && init->InitializeCanvas)
    init->InitializeCanvas->SetActive(false);
}

void GameManager::GetUserData() {
  InitializeDataScript* data = InitializeDataScript::instance;
  InitializeDataScript::Setting fallback;
  InitializeDataScript::Setting& setting = data ? data->SettingGame : fallback;
  ScurityCore& s = Scurity();

  setting.URLSupServer = engine::Settings::Global().GetOr("server_url", "") + "/FR/DBTableGame";
  Step([&] {
    const std::string& full = setting.URLSupServer;
    const auto slash = full.rfind('/');
    const std::string base = slash == std::string::npos ? full : full.substr(0, slash);
    setting.URLPromo = base + std::string(SupServer::Promo);
    setting.URLPromoSend = base + std::string(SupServer::PromoSend);
    setting.URLPromoCode = base + std::string(SupServer::PromoCode);
  });
  Step([&] {
    ScurityCore::Installation installation;
    const std::optional<std::string> id = installation.IdDevice();
    if (!id) throw std::runtime_error("no device identity");
    const std::string digest = s.GetHash(*id);
    hash = digest.size() > 5 ? digest.substr(digest.size() - 5) : digest;
    gustid = "Guest_" + hash;
  });
  Step([&] {
    Player = std::make_unique<MinePlayer>();
    Player->NamePlayer = gustid;
    s.Writing(std::string(Keys::PlayerName), gustid);
  });
  if (!Player) Player = std::make_unique<MinePlayer>();
  MinePlayer& p = *Player;
  Step([&] { p.GetCurrentScore(); });
  Step([&] { p.GetBestScore(); });
  Step([&] {
    if (s.Checking(std::string(Keys::PromoCode), true)) p.promoCodeValue = s.Reading(std::string(Keys::PromoCode));
  });
  Step([&] {
    if (!s.Checking(std::string(Keys::ItemPlayer), true)) return;
    auto list = VandrelCore::FromJsonText<VandrelCore::ItemPlayerList>(s.Reading(std::string(Keys::ItemPlayer)));
    p.Items.insert(p.Items.end(), list.list.begin(), list.list.end());
  });
  Step([&] {
    if (!s.Checking(std::string(Keys::ItemBlueprint), true)) return;
    auto list = VandrelCore::FromJsonText<VandrelCore::ItemBlueprintList>(s.Reading(std::string(Keys::ItemBlueprint)));
    p.blueprint.insert(p.blueprint.end(), list.list.begin(), list.list.end());
  });
  Step([&] { p.GetCurrantPlayerOrDefault(); });
  Step([&] { p.GetCurrantShieldOrDefault(); });
  Step([&] {
    if (s.Checking(std::string(Keys::Gold), true)) p.Gold = ParseDecimal(s.Reading(std::string(Keys::Gold)));
  });
  Step([&] { p.Point = CounterOrZero(Keys::TotalPoint); });
  Step([&] { CountMission = CounterOrZero(Keys::CountAdsAfterMission); });
  Step([&] { CountPlayGame = CounterOrZero(Keys::CountPlayGame); });
  Step([&] {
    if (VandrelAnalyticsHelper::instance)
      VandrelAnalyticsHelper::instance->ReportEvent(std::string(MetaData::Strings::Analytics::ScreenView), "1");
  });
  Step([&] { GetContinue(); });
  Step([&] {
    if (InitializerManager::instance) InitializerManager::instance->FullAmountLoading(0.1f);
  });
}

void GameManager::GetContinue() {
  ScurityCore& s = Scurity();
  const std::string key(Keys::CounterContinue);
  CounterContinue = s.Checking(key, true) ? ParseDecimal(s.Reading(key)) : 0;
}

void GameManager::IncreaseContinue() {
  ++CounterContinue;
  Scurity().Writing(std::string(Keys::CounterContinue), DecimalText(CounterContinue));
}

void GameManager::UpdateSaveandLoad(const std::string&, const std::string& value) {
  Scurity().Writing(std::string(Keys::PromoCode), value);
}
