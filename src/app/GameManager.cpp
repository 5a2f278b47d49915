#include "app/GameManager.h"

#include <functional>

#include "app/DamagedValue.h"
#include "app/DecimalText.h"
#include "app/InitializeDataScript.h"
#include "app/InitializerManager.h"
#include "app/MinePlayer.h"
#include "app/PromoAnswer.h"
#include "app/SavedValues.h"
#include "app/ServerLink.h"
#include "core/VandrelCore.h"
#include "persistence/ScurityCore.h"
#include "system/Application.h"
#include "system/Log.h"
#include "engine/GameObject.h"
#include "system/Settings.h"
#include "engine/World.h"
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
  if (s.Checking(k, true)) return ParseStoredDecimal(k, 0);
  s.Writing(k, "0");
  return 0;
}

// Answers go to the log as the service sent them, cut short past this: a 1 MB answer would only
// bury the lines around it.
constexpr std::size_t kLoggedAnswerChars = 2000;
// The loading bar's share for reading the profile.
constexpr float kProfileLoadBarStep = 0.1f;

std::string ForLog(const std::string& answer) {
  if (answer.size() <= kLoggedAnswerChars) return answer;
  return answer.substr(0, kLoggedAnswerChars) + "... (" + std::to_string(answer.size()) + " bytes)";
}

// Where the answers go; without the settings object there is nowhere to keep them.
InitializeDataScript::Setting* PromoSettings() {
  return InitializeDataScript::instance ? &InitializeDataScript::instance->SettingGame : nullptr;
}

// Steps 1 to 3 of both handlers: true when the answer is data to be read.
bool AnswerCarriesData(const std::string& answer) {
  if (PromoAnswer::Classify(answer) == PromoAnswer::Kind::Empty) return false;
  engine::Log::Info(ForLog(answer));
  return PromoAnswer::Classify(answer) == PromoAnswer::Kind::Data;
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

  // No server address: the promo service is off, and its requests do nothing.
  std::string server = engine::Settings::Global().GetOr("server_url", "");
  while (!server.empty() && server.back() == '/') server.pop_back();
  setting.URLSupServer = server.empty() ? "" : server + "/FR/DBTableGame";
  Step([&] {
    if (server.empty()) {
      setting.URLPromo = setting.URLPromoSend = setting.URLPromoCode = "";
      return;
    }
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
  Step([&] { SavedValues::SetAsideUnreadable(); });
  Step([&] { p.GetCurrentScore(); });
  Step([&] { p.GetBestScore(); });
  Step([&] {
    if (s.Checking(std::string(Keys::PromoCode), true)) p.promoCodeValue = s.Reading(std::string(Keys::PromoCode));
  });
  // Without its catalog the game cannot go on: the owned lists cannot be checked, and
  // selecting, granting and every screen after need it. The load stops here, the loading screen
  // says why, and nothing more is written.
  if (!data || !data->IAP) {
    engine::Log::Error("Error in update data player (the game's catalog failed its check)");
    if (InitializerManager::instance) InitializerManager::instance->DataDamaged();
    return;
  }
  Step([&] {
    if (!s.Checking(std::string(Keys::ItemPlayer), true)) return;
    auto list = SavedValues::OwnedItems();
    p.Items.insert(p.Items.end(), list.list.begin(), list.list.end());
  });
  Step([&] {
    if (!s.Checking(std::string(Keys::ItemBlueprint), true)) return;
    auto list = SavedValues::HeldPieces();
    p.blueprint.insert(p.blueprint.end(), list.list.begin(), list.list.end());
  });
  Step([&] { p.GetCurrantPlayerOrDefault(); });
  Step([&] { p.GetCurrantShieldOrDefault(); });
  Step([&] {
    if (s.Checking(std::string(Keys::Gold), true)) p.Gold = ParseStoredDecimal(std::string(Keys::Gold), 0);
  });
  Step([&] { SavedValues::CheckMenuKeys(); });
  Step([&] { p.Point = CounterOrZero(Keys::TotalPoint); });
  Step([&] { CountMission = CounterOrZero(Keys::CountAdsAfterMission); });
  Step([&] { CountPlayGame = CounterOrZero(Keys::CountPlayGame); });
  Step([&] {
    if (VandrelAnalyticsHelper::instance)
      VandrelAnalyticsHelper::instance->ReportEvent(std::string(MetaData::Strings::Analytics::ScreenView), "1");
  });
  Step([&] { GetContinue(); });
  Step([&] {
    if (InitializerManager::instance) InitializerManager::instance->FullAmountLoading(kProfileLoadBarStep);
  });
}

void GameManager::GetContinue() {
  ScurityCore& s = Scurity();
  const std::string key(Keys::CounterContinue);
  CounterContinue = s.Checking(key, true) ? ParseStoredDecimal(key, 0) : 0;
}

void GameManager::IncreaseContinue() {
  ++CounterContinue;
  Scurity().Writing(std::string(Keys::CounterContinue), DecimalText(CounterContinue));
}

void GameManager::UpdateSaveandLoad(const std::string&, const std::string& value) {
  Scurity().Writing(std::string(Keys::PromoCode), value);
}

void GameManager::ConnectWithSubServer(const std::string& url, const std::string& Promo, int Count) {
  if (url.empty()) return;
  const std::string product = engine::Application::productName();
  engine::HttpForm form{{"PlayerName", Player ? Player->NamePlayer : std::string()},
                        {"Promo", Promo},
                        {"count", std::to_string(Count)},
                        {"namegame", product},
                        {"NameGame", product}};
  StartSequence(SubServer(url, std::move(form), &GameManager::PromoPlayerAnswer));
}

void GameManager::ConnectWithSubServer(const std::string& url) {
  if (url.empty()) return;
  const std::string product = engine::Application::productName();
  StartSequence(SubServer(url, {{"namegame", product}, {"NameGame", product}}, &GameManager::PromoCodeAnswer));
}

engine::Sequence GameManager::SubServer(std::string url, engine::HttpForm form, AnswerHandler handler) {
  const std::shared_ptr<engine::HttpRequest> request = ServerLink::Http(world()).PostForm(url, form);
  const engine::HttpRequest* r = request.get();  // owned by this frame; GCC 12 mis-destroys owning captures in co_await
  co_await engine::WaitUntil([r] { return r->done(); });
  if (request->failed()) {
    // The game carries on without the service (no state changes, nothing shown): a warning.
    engine::Log::Warning("Error Connection With SubServer");
    engine::Log::Warning(ForLog(request->text().empty() ? request->error() : request->text()));
    co_return;
  }
  (this->*handler)(*request);
}

void GameManager::PromoPlayerAnswer(const engine::HttpRequest& request) {
  if (!AnswerCarriesData(request.text())) return;
  std::string why;
  std::optional<VandrelCore::PromoUser> user = PromoAnswer::ParsePlayer(request.text(), &why);
  InitializeDataScript::Setting* setting = PromoSettings();
  if (!user || !setting) {
    if (!user) engine::Log::Warning("promo service: redemption list ignored (" + why + ")");
    return;
  }
  setting->PromoPlayer = std::move(*user);
}

void GameManager::PromoCodeAnswer(const engine::HttpRequest& request) {
  if (!AnswerCarriesData(request.text())) return;
  std::string why;
  std::optional<VandrelCore::PromoCodeScript> codes = PromoAnswer::ParseCode(request.text(), &why);
  InitializeDataScript::Setting* setting = PromoSettings();
  if (!codes || !setting) {
    if (!codes) engine::Log::Warning("promo service: code table ignored (" + why + ")");
    return;
  }
  setting->promoCodeScript = std::move(*codes);
  setting->promoCode = setting->promoCodeScript.promoCode;
  setting->promoPass = setting->promoCodeScript.promoPass;
}
