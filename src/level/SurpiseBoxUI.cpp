/*
 * Drives the bar and percentage that follow a won level, then hands over to the next panel. The
 * first enable starts CalclateSlider, which reads the current level from the prefs and the gift
 * interval from GameManger, sets the bar to the old position and animates it to the new one. A
 * gift level ends in OnEarndReward, called when the bar's tween completes; other levels go through
 * a delayed EnableWinnerUI, which picks the chest or MoveToWin.
 */
#include "level/SurpiseBoxUI.h"

#include <algorithm>
#include <cmath>

#include "core/MetaData.h"
#include "level/BalloonInGameManager.h"
#include "level/GameManger.h"
#include "level/ScalebigbongScript.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Tween.h"
#include "rewards/BestRewardUIScript.h"
#include "services/VandrelAdsManager.h"

namespace {

constexpr float kFillSeconds = 1;
constexpr float kCounterSeconds = 0.5f;
constexpr float kPauseSeconds = 2;
constexpr int kChestBalloons = 3;

// How far level x is into its run of g levels, 0..1; nothing with g = 0.
float Fraction(int x, int g) {
  // A zero interval has no runs, and x % 0 is undefined; the bar then stays empty.
  if (g == 0) return 0;
  return std::clamp(static_cast<float>(x % g) / static_cast<float>(g), 0.0f, 1.0f);
}

// Rounds down, so 2 levels of 3 show 66 and not 67.
int Percent(float f) { return static_cast<int>(std::floor(100.0f * f)); }

}  // namespace

void SurpiseBoxUI::Awake() {
  if (getGiftButton) {
    getGiftButton->onClick.Add<&SurpiseBoxUI::WatchAdsAndGetGift>(this);
    getGiftButton->interactable = false;
  }
}

void SurpiseBoxUI::OnEnable() {
  // Guards against a second run: enabling the box again would replay the bar and schedule the next
  // panel twice.
  if (calculated_) return;
  calculated_ = true;
  CalclateSlider();
}

void SurpiseBoxUI::OnDisable() {
  if (VandrelAdsManager::instance)
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&SurpiseBoxUI::OnEarndReward>(this);
}

void SurpiseBoxUI::SetPercent(int value) {
  percent_ = value;
  if (sliderText) sliderText->text = std::to_string(value) + " %";
}

void SurpiseBoxUI::CalclateSlider() {
  const int L = engine::PrefsStore::Current().GetInt(std::string(MetaData::Strings::Keys::CurrentLevel), 0);
  const int g = GameManger::instance ? GameManger::instance->nextGift : 0;
  if (sliderImage) sliderImage->SetFillAmount(Fraction(L, g));
  SetPercent(Percent(Fraction(L, g)));
  const auto counterTo = [this](int to) {
    engine::TweenInt(
        gameObject(), [this] { return percent_; }, [this](int v) { SetPercent(v); }, to, kCounterSeconds)
        .SetUpdate(true);
  };

  // The bar moves from level L to level L + 1. With g = 3, L = 0 runs from 0 to 33 %, while L = 2
  // starts at 66 % and reaches a gift. There Fraction(L + 1, g) would wrap to 0, which is why that
  // branch aims at 1 and 100 directly.
  const bool gift = g != 0 && (L + 1) % g == 0;
  engine::Log::Info("Surprise box: " + std::to_string(Percent(Fraction(L, g))) + " % -> " +
                    std::to_string(gift ? 100 : Percent(Fraction(L + 1, g))) + " %");
  if (!gift) {
    if (sliderImage)
      engine::TweenFill(*sliderImage, Fraction(L + 1, g), kFillSeconds).SetEase(engine::Ease::Linear).SetUpdate(true);
    counterTo(Percent(Fraction(L + 1, g)));
    Invoke([this] { EnableWinnerUI(); }, kPauseSeconds);
    return;
  }
  if (getGiftButton)
    if (auto* pulse = getGiftButton->gameObject().GetComponent<ScalebigbongScript>()) pulse->SetEnabled(true);
  if (sliderImage)
    engine::TweenFill(*sliderImage, 1, kFillSeconds).SetEase(engine::Ease::Linear).SetUpdate(true).OnComplete([this] {
      OnEarndReward();
    });
  else
    OnEarndReward();
  counterTo(100);
}

void SurpiseBoxUI::EnableWinnerUI() {
  const int balloons = BalloonInGameManager::instance ? BalloonInGameManager::instance->countBalloon : 0;
  engine::Log::Info("Balloon count : " + std::to_string(balloons));
  // Two balloons lead to the win panel, three to the chest.
  if (balloons < kChestBalloons) {
    MoveToWin();
    return;
  }
  gameObject().SetActive(false);
  if (GameManger::instance && GameManger::instance->bestRewardUI)
    GameManger::instance->bestRewardUI->gameObject().SetActive(true);
}

void SurpiseBoxUI::MoveToWin() {
  GameManger* level = GameManger::instance;
  if (level && level->bestRewardUI) level->bestRewardUI->gameObject().SetActive(false);
  gameObject().SetActive(false);
  if (level && level->WinPanel) level->WinPanel->SetActive(true);
}

void SurpiseBoxUI::OnEarndReward() {
  if (GameManger::instance) GameManger::instance->ShowUnLuck();
}
