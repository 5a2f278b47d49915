#include "app/Entry.h"

#include <algorithm>

#include "app/InitializerManager.h"
#include "core/MetaData.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace {
// The logo's alpha counts on a little past fully shown, so it stays a moment before the splash
// goes on.
constexpr float kLogoHoldAlpha = 1.1f;
}  // namespace

void Entry::Start() {
  currentTime = 0;
  start = false;
}

void Entry::Update() {
  if (currentTime > kLogoHoldAlpha && !start) {
    start = true;
    StartSequence(Splash());
    return;
  }
  currentTime += showSpeed * engine::Time::deltaTime();
  if (logo) logo->color = {1, 1, 1, std::min(currentTime, 1.0f)};
}

engine::Sequence Entry::Splash() {
  co_await engine::WaitSeconds(waitTime);
  if (LogoPanel) LogoPanel->SetActive(false);
  co_await engine::WaitSeconds(waitTime);
  // The menu reads the profile: wait for the initializer's profile load, then ask for the
  // menu only if the initializer has not asked already.
  co_await engine::WaitUntil([] {
    const InitializerManager* init = InitializerManager::instance;
    return !init || init->ProfileLoaded();
  });
  if (InitializerManager* init = InitializerManager::instance; init && !init->ClaimMainLoad()) co_return;
  load_ = world().LoadSceneAsync(std::string(MetaData::Strings::Scenes::Main));
  while (!load_->isDone) {
    if (fullbar) fullbar->SetFillAmount(load_->progress / engine::AsyncOperation::kLoadedProgress);
    co_await engine::NextFrame();
  }
}
