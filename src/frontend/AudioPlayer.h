#pragma once
// Plays the engine's audio sources through SDL_mixer. Every clip is synthesised (no sound files,
// see SoundSynth.h): kick, bounce, goal, win, lose, coin, click, and a looping music track. They
// are made one a frame from the first frames on (MakeNextClip), not before the first frame: the
// music alone takes a good part of a second in a browser, and opening the device a tenth. A
// source started before its clip is made plays once it is. Without an audio device the game runs
// in silence after one log line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL_mixer.h>

#include "engine/AudioSource.h"
#include "frontend/SoundSynth.h"
#include "system/CallbackList.h"

namespace frontend {

class AudioPlayer {
 public:
  static constexpr int kRate = sound::kRate;

  AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  ~AudioPlayer();

  bool hasDevice() const { return open_; }
  // The next piece of the start: the first call opens the device, each later one makes one more
  // of the clips every game needs, those a source waits for first. False once all is done (at
  // once without a device).
  bool MakeNextClip();
  // Clips made so far: one for each recipe once MakeNextClip is done, one more for each unknown
  // name played.
  std::size_t clipCount() const { return clips_.size(); }
  // Mono samples of a clip, -1..1; the recipe is picked from words in the name (SoundSynth.h).
  static std::vector<float> Synthesise(std::string_view clip);
  // Plays a recipe's clip once, for sounds the window adds itself; nothing without a device.
  void Play(sound::Recipe recipe);
  // Whether a recipe's clip is playing now.
  bool IsPlaying(sound::Recipe recipe) const;

 private:
  struct Clip {
    std::vector<std::int16_t> samples;  // interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };
  // A source started before its clip was made, as it was at its start (the source itself may be
  // gone when the clip is made).
  struct Waiting {
    sound::Recipe recipe;
    bool loop;
    int volume;
  };
  Mix_Chunk* ChunkFor(sound::Recipe recipe, std::string_view name);
  bool Made(sound::Recipe recipe) const { return clips_.contains({recipe, std::string()}); }
  void Start(const engine::AudioSource* source, Mix_Chunk* chunk, bool loop, int volume);
  void OnEvent(const engine::AudioSource& source, bool started);
  void Open();

  bool tried_ = false;  // to open the device
  bool open_ = false;
  engine::CallbackToken token_;
  using ClipKey = std::pair<sound::Recipe, std::string>;  // the name only for a blip
  std::map<ClipKey, Clip> clips_;
  std::map<const engine::AudioSource*, Playing> playing_;
  std::map<const engine::AudioSource*, Waiting> waiting_;
};

}  // namespace frontend
