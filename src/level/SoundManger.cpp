#include "level/SoundManger.h"

#include <string>

#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

SoundManger* SoundManger::instance = nullptr;

void SoundManger::Awake() {
  // A later copy (the first scene loaded again) takes over; the earlier one keeps running.
  instance = this;
  world().DontDestroyOnLoad(&gameObject());
}

void SoundManger::Start() { Check(); }

void SoundManger::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SoundManger::Check() {
  // A missing key reads as 0: effects stay silent until the menu's first run writes the default.
  soundOn = engine::PrefsStore::Current().GetInt(std::string(MetaData::Strings::Keys::SoundsEffect)) == 1;
}

void SoundManger::PlaySound(MetaData::Enumrations::SoundsEnum sound) {
  // Read the setting every time, so the menu's switch takes effect on the very next sound.
  Check();
  if (!soundOn) return;
  const auto name = MetaData::ToName(sound);
  if (!name) {
    engine::Log::Warning("SoundManger: no sound numbered " + std::to_string(static_cast<int>(sound)));
    return;
  }
  for (const auto& source : listSound) {
    if (!source || source->gameObject().name() != *name) continue;
    source->Play();
    engine::Log::Info("Sound Played");
  }
}
