#pragma once
// Plays the engine's audio sources through SDL_mixer. Every clip is synthesised at start (no
// sound files, see SoundSynth.h): kick, bounce, goal, win, lose, coin, click, and a looping
// music track. Without an audio device the game runs in silence after one log line.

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
  // Clips made so far: one for each recipe from the start, one more for each unknown name played.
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
  Mix_Chunk* ChunkFor(sound::Recipe recipe, std::string_view name);
  void OnEvent(const engine::AudioSource& source, bool started);

  bool open_ = false;
  engine::CallbackToken token_;
  using ClipKey = std::pair<sound::Recipe, std::string>;  // the name only for a blip
  std::map<ClipKey, Clip> clips_;
  std::map<const engine::AudioSource*, Playing> playing_;
};

}  // namespace frontend
