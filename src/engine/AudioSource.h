#pragma once
// A sound played from an object. Headless there is no audio device, so the model keeps the
// time itself: a clip plays for its registered length in unscaled time (a paused game, with
// the time scale at zero, still hears its sounds end). The frontend listens to Events() to
// start and stop the real playback.

#include <string>
#include <string_view>

#include "system/CallbackList.h"
#include "engine/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  static constexpr float kUnknownClipLength = 1;  // seconds, for a clip nobody registered

  std::string clip;  // clip name; empty plays nothing
  // Turning it off while playing ends the clip once its length has passed since Play, not at
  // the end of the current round.
  bool loop = false;
  bool mute = false;
  // Plays each time the component becomes enabled on an active object (set it before the
  // object wakes, i.e. inside a scene or template build).
  bool playOnAwake = false;

  float volume() const { return volume_; }
  void SetVolume(float value);  // clamped to 0..1

  // Starts the clip from its beginning, restarting it if it was playing. Refused with a log
  // line while the component is disabled or its object inactive, and ignored without a clip.
  void Play();
  // Stops playback; the stop is reported only if the source was still playing.
  void Stop();
  bool isPlaying() const;

  // Length of a named clip, registered by whoever loads the audio table. A negative or
  // non-finite length is logged and ignored.
  static void SetClipLength(std::string_view name, float seconds);
  static float ClipLength(std::string_view name);

  // Fired with `started` true on every Play and false on every Stop of a playing source
  // (including the stop when the object is disabled or destroyed). The trace and the frontend
  // listen here.
  static CallbackList<const AudioSource&, bool>& Events();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  double Now() const;

  float volume_ = 1;
  bool playing_ = false;
  double startedAt_ = 0;  // unscaled seconds
  float length_ = 0;      // of the clip when it was started
};

}  // namespace engine
