/*
 * Drives start-up as a chain of states: Initializer acts on the current state and picks the next,
 * and FullAmountLoading animates the bar and calls Initializer again when the step ends. The
 * catalog is read in the first state, before the profile load in the second. Once the bar is full,
 * ClaimMainLoad decides whether this chain may ask for scene "Main".
 */
#include "app/InitializerManager.h"

#include <cstdio>

#include "app/GameManager.h"
#include "system/Application.h"
#include "engine/Image.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "engine/World.h"

InitializerManager* InitializerManager::instance = nullptr;

namespace {
constexpr float kStepSeconds = 0.5f;
}

void InitializerManager::Awake() {
  instance = this;
  world().SetTargetFrameRate(60);
}

void InitializerManager::Start() {
  // The store has logged why already; the player is told once, here, before playing.
  if (NoticeTxt && !engine::PrefsStore::Current().NotKeptReason().empty()) NoticeTxt->text = kProgressNotKeptText;
  Initializer();
}

void InitializerManager::OnDestroy() {
  // A newer instance may have registered itself in Awake, and its pointer must survive this one's
  // end.
  if (instance == this) instance = nullptr;
}

float InitializerManager::Fill() const { return InitializerLoading ? InitializerLoading->fillAmount() : 0.0f; }

void InitializerManager::SetStatus(MetaData::InitEnum state) {
  InitializeEnum = state;
  if (ConnectionStatusTxt) {
    const auto name = MetaData::ToName(state);
    ConnectionStatusTxt->text = name ? std::string(*name) : std::string();
  }
}

void InitializerManager::Initializer() {
  using E = MetaData::InitEnum;
  if (VersionTxt) VersionTxt->text = engine::Application::version();
  switch (InitializeEnum) {
    case E::ConnectionByServer:
      InitializeIAPManager();
      SetStatus(E::DataPlayerFromDivice);
      FullAmountLoading(0.1f);
      break;
    case E::Prepare:
    case E::DataFileSaves:
      SetStatus(E::Ready);
      FullAmountLoading(0.1f);
      break;
    case E::WorldLoaded:
      SetStatus(E::Prepare);
      FullAmountLoading(0.2f);
      break;
    case E::DataPlayerFromDivice:
      // The state changes first; the profile load makes the next bar step itself.
      SetStatus(E::DataFileSaves);
      // Starting a bar step here as well would leave two completions pending, each calling
      // Initializer.
      if (GameManager::instance) GameManager::instance->GetUserData();
      profileLoaded_ = true;
      world().DontDestroyOnLoad(&gameObject());
      break;
    case E::Ready: {
      const float fill = Fill();
      // The last fill runs with the state still Ready, so this case is reached twice: a bar at 0.3
      // gets a step of 0.7, and the next pass finds it full. The margin absorbs float rounding in
      // the summed steps.
      if (fill >= 1.0f - 1e-4f) {
        if (ClaimMainLoad()) GoToSceanMain();
      } else {
        FullAmountLoading(1.0f - fill);
      }
      break;
    }
    default:
      break;  // None, NeverComplete: the chain stops
  }
}

// The step is added to the present fill: a bar at 0.1 with step 0.2 goes to 0.3. Set the next
// state before calling, because the completion runs Initializer on whatever state is current then.
void InitializerManager::FullAmountLoading(float step) {
  SetStatus(InitializeEnum);
  if (!InitializerLoading) {
    // Without a bar the chain still advances, after the same half second.
    Invoke([this] { Initializer(); }, kStepSeconds);
    return;
  }
  engine::TweenFill(*InitializerLoading, Fill() + step, kStepSeconds).OnComplete([this] {
    char line[48];
    std::snprintf(line, sizeof line, "Loading bar at %.1f", static_cast<double>(Fill()));
    engine::Log::Info(line);
    Initializer();
  });
}

void InitializerManager::InitializeIAPManager() {
  InitializeDataScript* data = Data ? Data : InitializeDataScript::instance;
  if (data) data->IAP = VandrelCore::ReadIAP();
}

void InitializerManager::DataDamaged() {
  LoadScenesOnce = true;  // neither this chain nor the splash may go on to "Main"
  world().ReportDataDamaged("its catalog failed its check (see above)");
  // A bar step still running calls Initializer when it ends, and this state then falls into the
  // default case.
  SetStatus(MetaData::InitEnum::NeverComplete);
  if (NoticeTxt) NoticeTxt->text = kDataDamagedText;
  if (DataDamagedPanel) DataDamagedPanel->SetActive(true);
}

void InitializerManager::ButtonQuitGame() { world().RequestQuit(); }

bool InitializerManager::ClaimMainLoad() {
  if (LoadScenesOnce) return false;
  LoadScenesOnce = true;
  return true;
}

void InitializerManager::GoToSceanMain() { world().LoadScene(std::string(MetaData::Strings::Scenes::Main)); }
