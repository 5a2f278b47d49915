#pragma once
// Plays the named sound effects when sound effects are switched on ("SoundsEffect" = 1).

#include <vector>

#include "core/MetaData.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"

class SoundManger : public engine::Component {
 public:
  static SoundManger* instance;
  std::vector<engine::Handle<engine::AudioSource>> listSound;  // each on an object named after a sound
  bool soundOn = false;

  void PlaySound(MetaData::Enumrations::SoundsEnum sound);
  void Check();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
