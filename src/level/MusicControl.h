#pragma once
// Keeps the background music playing or stopped by the "Music" setting.

#include "engine/AudioSource.h"
#include "engine/GameObject.h"

class MusicControl : public engine::Component {
 public:
  static MusicControl* instance;
  engine::Handle<engine::AudioSource> audiosource;
  bool MusicOn = true;

  void Check();

 protected:
  void Awake() override;
  void OnDestroy() override;
};
