#include "content/ApplicationObjects.h"

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "engine/PhysicsHost.h"
#include "core/CipherSettings.h"
#include "core/ImageContainer.h"
#include "core/MetaData.h"
#include "level/LevelHolder.h"
#include "level/MusicControl.h"
#include "level/SoundManger.h"
#include "engine/AudioSource.h"
#include "system/Log.h"
#include "system/Settings.h"
#include "engine/World.h"
#include "services/AdKitBridge.h"
#include "services/PushManager.h"
#include "services/VandrelAdsManager.h"
#include "services/VandrelAnalyticsHelper.h"

namespace content {

namespace {

using Sound = MetaData::Enumrations::SoundsEnum;

// The sound manager plays a sound by the name of the object its source sits on.
void AddSounds(engine::World& world) {
  engine::GameObject* sounds = world.CreateObject("SoundManger");
  auto* manager = sounds->AddComponent<SoundManger>();
  for (Sound s : {Sound::ShotBall, Sound::Lose, Sound::Win, Sound::HitObject, Sound::Goal, Sound::Button}) {
    const std::string name(*MetaData::ToName(s));
    auto* source = world.CreateObject(name, &sounds->transform())->AddComponent<engine::AudioSource>();
    source->clip = "sfx_" + name;
    manager->listSound.emplace_back(source);
  }

  engine::GameObject* music = world.CreateObject("MusicControl");
  auto* source = music->AddComponent<engine::AudioSource>();
  source->clip = "music_main";
  source->loop = true;
  music->AddComponent<MusicControl>()->audiosource = source;
}

// The ad manager with its kit bridge. Account settings not in their forms are an error at
// start-up, and the game then runs without advertisements, as in tester mode.
void AddAds(engine::World& world) {
  const engine::Settings& settings = engine::Settings::Global();
  engine::GameObject* ads = world.CreateObject("VandrelAdsManager");
  auto* bridge = ads->AddComponent<AdKitBridge>();
  bridge->SetEnabled(false);  // the manager enables it unless it is a tester build
  auto* manager = ads->AddComponent<VandrelAdsManager>();
  const std::string tester = settings.GetOr("ads_tester", "false");
  manager->isTester = tester != "false";
  if (tester != "true" && tester != "false")
    engine::Log::Error("setting ads_tester must be \"true\" or \"false\"; advertisements are off (tester mode)");
  const std::vector<std::string> problems = bridge->ApplySettings(settings);
  for (const std::string& p : problems) engine::Log::Error(p + "; advertisements are off (tester mode)");
  if (!problems.empty()) manager->isTester = true;
}

}  // namespace

engine::GameObject* CreateApplicationObjects(engine::World& world) {
  engine::GameObject* app = nullptr;
  world.Build([&] {
    app = world.CreateObject("GameManager");
    // First, so every collider made after it finds the physics world.
    app->AddComponent<engine::PhysicsHost>();
    app->AddComponent<InitializeDataScript>();
    auto* manager = app->AddComponent<GameManager>();
    manager->TypeScurity = CipherSettings::Get().TypeScurity;
    app->AddComponent<EconomyScript>();
    auto* pictures = app->AddComponent<ImageContainer>();
    ImageContainer::FillWithItemPictures(*pictures);
    manager->ImageContainer = pictures;
    world.CreateObject("Analytics", &app->transform())->AddComponent<VandrelAnalyticsHelper>();
    // Registers once per start; a malformed application id leaves push off, the game runs on.
    auto* push = world.CreateObject("PushManager", &app->transform())->AddComponent<PushManager>();
    if (const std::string problem = push->ApplySettings(engine::Settings::Global()); !problem.empty()) {
      engine::Log::Error(problem + "; push notifications are off");
      push->SetEnabled(false);
    }
    // These keep themselves across scene loads.
    AddAds(world);
    AddSounds(world);
    world.CreateObject("LevelHolder")->AddComponent<LevelHolder>();
  });
  world.DontDestroyOnLoad(app);
  return app;
}

}  // namespace content
