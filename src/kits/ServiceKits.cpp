#include "kits/ServiceKits.h"

#include <memory>

#include "system/Log.h"
#include "engine/World.h"

namespace engine {
namespace {

ServiceKits* gCurrent = nullptr;

}  // namespace

ServiceKits& ServiceKits::Current() {
  if (gCurrent) return *gCurrent;
  static std::unique_ptr<ServiceKits> fallback;
  if (!fallback) {
    Log::Warning("no service kits were set up; analytics events are not recorded in files");
    fallback = std::make_unique<ServiceKits>(std::filesystem::path());
  }
  return *fallback;
}

void ServiceKits::Pump(World& world) {
  // Real seconds: an advertisement runs its time even if the game slows its own clock.
  adKit_.Pump(world.time().unscaledTime);
  pushKit_.Pump();
  world.input().SetBlocked(adKit_.IsShowing());
}

void ServiceKits::SetCurrent(ServiceKits* kits) { gCurrent = kits; }

}  // namespace engine
