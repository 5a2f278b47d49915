#include "content/ApplicationObjects.h"

#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "content/PhysicsHost.h"
#include "core/CipherSettings.h"
#include "core/ImageContainer.h"
#include "core/MetaData.h"
#include "level/LevelHolder.h"
#include "level/MusicControl.h"
#include "level/SoundManger.h"
#include "platform/AudioSource.h"
#include "platform/World.h"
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

}  // namespace

engine::GameObject* CreateApplicationObjects(engine::World& world) {
  engine::GameObject* app = nullptr;
  world.Build([&] {
    app = world.CreateObject("GameManager");
    // First, so every collider made after it finds the physics world.
    app->AddComponent<PhysicsHost>();
    app->AddComponent<InitializeDataScript>();
    auto* manager = app->AddComponent<GameManager>();
    manager->TypeScurity = CipherSettings::Get().TypeScurity;
    app->AddComponent<EconomyScript>();
    auto* pictures = app->AddComponent<ImageContainer>();
    ImageContainer::FillWithItemPictures(*pictures);
    manager->ImageContainer = pictures;
    world.CreateObject("Analytics", &app->transform())->AddComponent<VandrelAnalyticsHelper>();
    // These keep themselves across scene loads.
    AddSounds(world);
    world.CreateObject("LevelHolder")->AddComponent<LevelHolder>();
  });
  world.DontDestroyOnLoad(app);
  return app;
}

}  // namespace content
