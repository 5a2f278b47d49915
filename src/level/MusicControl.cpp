/*
 * Applies the stored music setting to an audio source on waking and survives scene changes; a
 * later change to the setting takes effect when Check runs again.
 */
#include "level/MusicControl.h"

#include <string>

#include "core/MetaData.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/World.h"

MusicControl* MusicControl::instance = nullptr;

void MusicControl::Awake() {
  instance = this;
  world().DontDestroyOnLoad(&gameObject());
  Check();
}

void MusicControl::OnDestroy() {
  // A later Awake may have replaced the pointer; that newer instance must stay reachable.
  if (instance == this) instance = nullptr;
}

void MusicControl::Check() {
  if (!audiosource) {
    engine::Log::Warning("MusicControl on \"" + gameObject().name() + "\": no audio source for the music");
    return;
  }
  const std::string key(MetaData::Strings::Keys::Music);
  auto& store = engine::PrefsStore::Current();
  // No key yet (a fresh install before the menu writes its defaults): music is on.
  if (!store.HasKey(key)) {
    audiosource->Play();
    return;
  }
  if (store.GetInt(key) != 1) {
    audiosource->Stop();
    return;
  }
  // Music already playing is left alone, so repeated checks do not disturb it.
  if (!audiosource->isPlaying()) audiosource->Play();
}
